# The lenient Upper reading: fails only in its two ways, and agrees with TextToInt wherever
# TextToInt accepts, in every locale description.
tf_add_fuzzer(fuzz_lenient fuzz_lenient.cpp tf_flags_core tf_warnings)
