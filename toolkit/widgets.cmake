# Paths with their bytes beside their text (Qt Core only: the item DB file code uses it too).
add_library(tf_filepath STATIC
    ${CMAKE_CURRENT_LIST_DIR}/filepath.h
    ${CMAKE_CURRENT_LIST_DIR}/filepath.cpp
)
target_link_libraries(tf_filepath PUBLIC Qt6::Core PRIVATE tf_warnings)
target_include_directories(tf_filepath PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(tf_filepath PROPERTIES AUTOMOC OFF)

# The Qt part of the toolkit: controls with exact notification rules, the error report,
# the handler dispatch and the file dialogs.
add_library(tf_toolkit STATIC
    ${CMAKE_CURRENT_LIST_DIR}/busywork.cpp
    ${CMAKE_CURRENT_LIST_DIR}/checkbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/combobox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/errorreport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filedialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formstyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linemodel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/listbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenfit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/titlebar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/userinput.cpp
)
target_link_libraries(tf_toolkit PUBLIC tf_linestore tf_filepath tf_exceptions Qt6::Widgets
                                 PRIVATE tf_warnings)
target_include_directories(tf_toolkit PUBLIC ${PROJECT_SOURCE_DIR})
