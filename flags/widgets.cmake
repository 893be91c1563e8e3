# The handler logic of the flag boxes, over the toolkit's check boxes and edits.
add_library(tf_flags STATIC ${CMAKE_CURRENT_LIST_DIR}/flagboxes.cpp)
target_link_libraries(tf_flags PUBLIC tf_flags_core tf_flags_locale tf_toolkit tf_record
                      PRIVATE tf_warnings)
