# The line store behind the item list (Qt-free library; QtTest only drives it).
tf_add_test(tst_linestore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linestore.cpp LIBS tf_linestore)
