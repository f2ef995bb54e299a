# What `cmake --install` puts in place, and what debian/ packages from it: the batch tool with its
# manual page and shell completions (component cli, all a node without a desktop needs), and the desktop program with
# its manual page, menu entry, icon and AppStream metadata (component desktop).
include(GNUInstallDirs)

install(TARGETS imageproc-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
# Where bash-completion loads a command's completion from, the first time it is completed.
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc-cli.bash RENAME imageproc-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
# Where Debian's zsh (its fpath) and fish look for the completions that packages bring.
install(FILES ${PROJECT_SOURCE_DIR}/data/_imageproc-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT cli)

install(TARGETS imageproc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/imageproc.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.imageproc.imageproc.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
