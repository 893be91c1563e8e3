# The integer text syntax and the field cutting of item lines.
tf_add_fuzzer(fuzz_text_to_int fuzz_text_to_int.cpp tf_record tf_warnings)
tf_add_fuzzer(fuzz_fields fuzz_fields.cpp tf_record tf_warnings)
