# Reading an item line into its twenty values and composing it back.
add_executable(bench_record ${CMAKE_CURRENT_LIST_DIR}/bench_record.cpp)
target_link_libraries(bench_record PRIVATE tf_record tf_warnings benchmark::benchmark benchmark::benchmark_main)
