# SPDX-License-Identifier: GPL-3.0-or-later
# `scripts/package`: a Debian package of what `cmake --install` installs, its
# library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME dorvik)
set(CPACK_PACKAGE_VENDOR "The Dorvik developers")
set(CPACK_PACKAGE_CONTACT "The Dorvik developers <developers@dorvik.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash file tool and SSU converter for DVB-S satellite receivers")
# Lines as `apt show` prints them: none longer than 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Dorvik opens, creates, edits and saves the flash bank files (SSU files) of"
  "DVB-S satellite receivers - channel databases, logos, wallpaper - and sends"
  "them to a receiver over RS-232 with 1K-XModem CRC."
  ""
  "Sulmet converts SSU files and binary images into the Super SSU 2.0 and"
  "SSU1.0 layouts. dorvik-stbsim is a virtual receiver for trying the link.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds SQLite as a plugin, which shlibdeps cannot see. The window's
# platform plugin (xcb) comes with libqt6gui6, which shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
include(CPack)
