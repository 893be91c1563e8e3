# The class, place and upper-flag boxes of the main window, driven by real clicks and focus moves.
if(TF_WITH_QT)
    tf_add_test(tst_flag_widgets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_flag_widgets.cpp
                LIBS tf_app)
endif()
