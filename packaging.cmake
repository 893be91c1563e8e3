# The Debian package (cpack in a build folder, or `make package`): the program in /usr/bin with
# its desktop entry, icons and AppStream metainfo (installed by resources/ and app/), its
# copyright, changelog and manual page (below). The
# libraries it links come from dpkg-shlibdeps. Two needs no linker sees are named here: Qt's
# platform plugins, loaded at run time, and a sans serif as narrow as the design font (Liberation
# Sans or Arimo), without which the form's captions would not fit beside their controls.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyforge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyforge developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the item database of a game server")
# Debian wants each line of the description within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyforge edits the item database of a game server: a text file in which
every line is one item of twenty comma-separated fields, or a comment.
Selecting a line spreads its fields over labelled edits, drop-down lists and
check boxes for classes, upper flags and the places where the item is worn;
every change rebuilds the line at once.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tallyforge_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallyforge developers <developers@tallyforge.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation | fonts-croscore")
# Korean, Japanese and Chinese names show as characters, not boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package beside the program: the copyright and licence, a changelog
# and a manual page, the last two compressed without a time stamp (gzip -n) so that the same
# sources give the same package.
if(NOT WIN32)
    include(GNUInstallDirs)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
    # The copyright file in Debian's machine-readable form, its licence text taken from LICENSE:
    # each line indented by one space, an empty line written as " .".
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE license)
    string(REGEX REPLACE "^MIT License\n\n" "" license "${license}")
    string(REGEX REPLACE "\n$" "" license "${license}")
    string(REPLACE "\n\n" "\n.\n" license "${license}")
    string(REPLACE "\n" "\n " license "${license}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/copyright
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: Tallyforge\n\n"
         "Files: *\n"
         "Copyright: 2026 the Tallyforge authors\n"
         "License: Expat\n"
         " ${license}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/copyright DESTINATION ${doc_dir})

    set(gzipped)
    foreach(source changelog tallyforge.1)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/package/${source}.gz)
        add_custom_command(
            OUTPUT ${output}
            COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/resources/${source} > ${output}
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/${source}
            VERBATIM)
        list(APPEND gzipped ${output})
    endforeach()
    add_custom_target(package_docs ALL DEPENDS ${gzipped})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.gz DESTINATION ${doc_dir})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/tallyforge.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

include(CPack)
