if(TF_WITH_QT)
    tf_add_test(test_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_controls.cpp LIBS tf_toolkit)
    tf_add_test(test_errorreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_errorreport.cpp LIBS tf_toolkit)
endif()
