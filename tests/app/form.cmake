# The main window: layout, menu, tab order, resizing and the typing limit of the names
# (tst_form); start-up, load and save from the menu, and exit (tst_startup); the system file
# dialogs remembering their paths (tst_filedialogs).
if(TF_WITH_QT)
    tf_add_test(tst_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_form.cpp LIBS tf_app)
    tf_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS tf_app)
    tf_add_test(tst_filedialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filedialogs.cpp LIBS tf_app)
endif()
