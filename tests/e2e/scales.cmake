# The real program on a 1280 x 1024 screen at 100, 150 and 200 %: the main window on the
# screen, and screenshots at each scale.
if(TF_WITH_QT)
    add_test(NAME e2e_scales
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scales.sh $<TARGET_FILE:tallyforge>
                     ${CMAKE_CURRENT_BINARY_DIR}/scales)
    set_tests_properties(e2e_scales PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                                               ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
