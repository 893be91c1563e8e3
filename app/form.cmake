# The main window, the start sequence and the executable.
add_library(tf_app STATIC
    ${CMAKE_CURRENT_LIST_DIR}/form1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form1_handlers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
target_link_libraries(tf_app PUBLIC tf_editor tf_flags tf_itemdbfile tf_toolkit tf_resources
                      tf_version Qt6::Widgets PRIVATE tf_warnings)

add_executable(tallyforge ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${TF_WINDOWS_RC})
target_link_libraries(tallyforge PRIVATE tf_app tf_warnings)
set_target_properties(tallyforge PROPERTIES WIN32_EXECUTABLE ON)
install(TARGETS tallyforge)
