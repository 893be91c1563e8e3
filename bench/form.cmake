# The real main window at scale: load, memory, save and the interactive figures, each beside a
# bare read of the same file (see bench_form.cpp).
if(TF_WITH_QT)
    add_executable(bench_form
        ${CMAKE_CURRENT_LIST_DIR}/bench_form.cpp
        ${CMAKE_CURRENT_LIST_DIR}/form_probe.h
        ${CMAKE_CURRENT_LIST_DIR}/form_probe.cpp
    )
    target_link_libraries(bench_form PRIVATE tf_app tf_itemdbgen Qt6::Test tf_warnings)
    set_target_properties(bench_form PROPERTIES AUTOMOC OFF)
endif()
# One very long line: selecting it and typing into one of its fields.
if(TF_WITH_QT)
    add_executable(bench_longline ${CMAKE_CURRENT_LIST_DIR}/bench_longline.cpp)
    target_link_libraries(bench_longline PRIVATE tf_app Qt6::Test tf_warnings benchmark::benchmark)
    set_target_properties(bench_longline PROPERTIES AUTOMOC OFF)
endif()
