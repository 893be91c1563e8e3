# The picture control: at each screen scale the figure is drawn from the drawing made for it.
if(TF_WITH_QT)
    tf_add_test(tst_picture SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_picture.cpp
                LIBS tf_toolkit tf_resources)
endif()
