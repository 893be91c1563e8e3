# Load the example item DB at start-up, edit a record through the controls, save it under a
# new name and exit, all through the real window with synthetic X input (xvfb-run, xdotool).
if(TF_WITH_QT)
    add_test(NAME e2e_edit_and_save
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/edit_and_save.sh $<TARGET_FILE:tallyforge>
                     ${PROJECT_SOURCE_DIR}/examples/items.txt
                     ${CMAKE_CURRENT_BINARY_DIR}/edit_and_save)
    set_tests_properties(e2e_edit_and_save PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                                                      ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
