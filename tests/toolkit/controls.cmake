if(TF_WITH_QT)
    tf_add_test(tst_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_controls.cpp LIBS tf_toolkit)
    tf_add_test(tst_errorreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_errorreport.cpp LIBS tf_toolkit)
endif()
