# The read rules of the item DB file, against a plain byte-by-byte splitter.
tf_add_fuzzer(fuzz_read_rules fuzz_read_rules.cpp tf_linestore tf_warnings)
