# The line store and the item DB file: an invented-file generator, and load and save timed
# against a bare read of the same file.
add_library(tf_itemdbgen STATIC itemdbgen.cpp)
target_link_libraries(tf_itemdbgen PRIVATE tf_warnings)
set_target_properties(tf_itemdbgen PROPERTIES AUTOMOC OFF)

add_executable(gen_itemdb gen_itemdb.cpp)
target_link_libraries(gen_itemdb PRIVATE tf_itemdbgen tf_warnings)
set_target_properties(gen_itemdb PROPERTIES AUTOMOC OFF)

if(TF_WITH_QT)
    add_executable(bench_linestore bench_linestore.cpp)
    target_link_libraries(bench_linestore PRIVATE tf_itemdbfile tf_itemdbgen benchmark::benchmark
                                                  tf_warnings)
    set_target_properties(bench_linestore PROPERTIES AUTOMOC OFF)
endif()
