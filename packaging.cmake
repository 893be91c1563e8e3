# The Debian package (cpack in a build folder, or `make package`): the program in /usr/bin with
# its desktop entry, icons and AppStream metainfo (installed by resources/ and app/). The
# libraries it links come from dpkg-shlibdeps. Two needs no linker sees are named here: Qt's
# platform plugins, loaded at run time, and a sans serif as narrow as the design font (Liberation
# Sans or Arimo), without which the form's captions would not fit beside their controls.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyforge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyforge developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the item database of a game server")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyforge edits the item database of a game server: a text file in which every line is
one item of twenty comma-separated fields, or a comment. Selecting a line spreads its fields
over labelled edits, drop-down lists and check boxes for classes, upper flags and the places
where the item is worn; every change rebuilds the line at once.")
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

include(CPack)
