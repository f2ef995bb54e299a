# Installation and the two Debian packages: imageproc-cli, the batch tool, which a node without
# any desktop can install, and imageproc, the desktop program over Qt, which needs the first.
include(GNUInstallDirs)

install(TARGETS imageproc-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)

install(TARGETS imageproc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli desktop)
set(CPACK_PACKAGE_NAME imageproc)
set(CPACK_PACKAGE_VENDOR "imageproc developers")
set(CPACK_PACKAGE_CONTACT "imageproc developers <imageproc@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)

# Each package depends on exactly the shared libraries its programs load, as dpkg-shlibdeps finds
# them, so the CLI's list shows at once whether a desktop library crept into it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Each description starts with its package's own summary line; a CPACK_PACKAGE_DESCRIPTION_SUMMARY
# would be put before it in both.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME imageproc-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "Applies fixed image filters to pictures from a shell
imageproc-cli applies Smooth, Sharpen, Emboss, Diffuse, Pixelize, Solarize or a custom 3 x 3 or
5 x 5 convolution to GIF, BMP or JPEG pictures of at most 800 x 800 pixels and saves the results,
with the same pixels as the desktop program imageproc. It needs no graphical desktop.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME imageproc)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "imageproc-cli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "Applies fixed image filters to one picture at a time
A small desktop tool that applies Smooth, Sharpen, Emboss, Diffuse, Pixelize, Solarize or a
custom 3 x 3 or 5 x 5 convolution to a GIF, BMP or JPEG picture of at most 800 x 800 pixels, and
saves the result as a BMP. The same filters run from a shell through imageproc-cli.")
include(CPack)
