# The accessibility tree of the real program read through AT-SPI, as a screen reader reads it:
# every control carries its name.
if(TF_WITH_QT)
    add_test(NAME e2e_accessibility
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/accessibility.sh $<TARGET_FILE:tallyforge>
                     ${CMAKE_CURRENT_BINARY_DIR}/accessibility)
    set_tests_properties(e2e_accessibility PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                                                      ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
