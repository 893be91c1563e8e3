# Loading and saving the item DB file: the POSIX file layer with FIFOs, modes, extended
# attributes and process limits, or the Windows one with share modes, attributes and
# security descriptors.
if(TF_WITH_QT)
    if(WIN32)
        tf_add_test(tst_itemdbfile_windows
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_itemdbfile_windows.cpp
                    LIBS tf_itemdbfile)
        tf_not_on_windows(tst_itemdbfile "it needs fork, FIFOs, sockets, RLIMIT_FSIZE, POSIX \
modes, ACLs and extended attributes, mounts and cgroups; tst_itemdbfile_windows checks the \
Windows file layer instead")
    else()
        tf_add_test(tst_itemdbfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_itemdbfile.cpp
                    LIBS tf_itemdbfile)
    endif()
endif()
