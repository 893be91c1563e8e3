# Start-up of the real program under a virtual X server: the open dialog before the main window,
# the window after a Cancel, a screenshot of it, File > Exit with exit code 0; and the error
# report of a missing start-up file before the window.
if(TF_WITH_QT)
    add_test(NAME e2e_startup
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/startup.sh $<TARGET_FILE:tallyforge>
                     ${CMAKE_CURRENT_BINARY_DIR}/startup)
    set_tests_properties(e2e_startup PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                                                ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
