# Keeping the main window on the screen.
if(TF_WITH_QT)
    tf_add_test(tst_screenfit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenfit.cpp LIBS tf_toolkit)
endif()
