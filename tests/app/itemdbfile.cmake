# Loading and saving the item DB file.
if(TF_WITH_QT)
    tf_add_test(tst_itemdbfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_itemdbfile.cpp
                LIBS tf_itemdbfile)
endif()
