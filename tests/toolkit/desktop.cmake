# What users of a desktop program expect around the controls: long work that shows it is busy,
# and drop-down lists wide enough for their entries.
if(TF_WITH_QT)
    tf_add_test(tst_busywork SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busywork.cpp LIBS tf_toolkit)
    tf_add_test(tst_dropdown SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dropdown.cpp LIBS tf_toolkit)
endif()
