# Installation and the Debian package.
include(GNUInstallDirs)

install(TARGETS imageproc imageproc-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME imageproc)
set(CPACK_PACKAGE_VENDOR "imageproc developers")
set(CPACK_PACKAGE_CONTACT "imageproc developers <imageproc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Applies fixed image filters to one picture at a time")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop tool that applies Smooth, Sharpen, Emboss, Diffuse, Pixelize, Solarize or a
custom 3 x 3 or 5 x 5 convolution to a GIF, BMP or JPEG picture of at most 800 x 800 pixels, and
saves the result as a BMP. imageproc-cli runs the same filters from a shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
include(CPack)
