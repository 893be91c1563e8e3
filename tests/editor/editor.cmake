# The record editor driven through a real main window: selection, rebuild, raw edits, the
# chains between controls, the guard after a failed selection, and a long random session.
if(TF_WITH_QT)
    tf_add_test(tst_selection SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selection.cpp LIBS tf_app)
    tf_add_test(tst_chains SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chains.cpp LIBS tf_app)
    tf_add_test(tst_selectionfailure SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_selectionfailure.cpp
                LIBS tf_app)
    tf_add_test(tst_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_session.cpp LIBS tf_app)
endif()
if(TF_WITH_QT)
    # What reaches a line through the edits: long program text, pastes, drops, limits, bytes.
    tf_add_test(tst_userinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_userinput.cpp LIBS tf_app)
endif()
