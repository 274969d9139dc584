# Installing the game like a desktop program (cmake --install, or the install target) and its
# Debian package (cpack -G DEB): the binary, its desktop entry, icons, AppStream metadata and
# manual page. The game reads no files of its own; the window's fonts come from fonts-dejavu-core.
include(GNUInstallDirs)

set(RAILFLOW_APP_ID "org.example.Railflow")
set(RAILFLOW_SUMMARY "Lay rails through a maze and let the water run along them")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS railflow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${packaging}/railflow.desktop.in ${generated}/${RAILFLOW_APP_ID}.desktop @ONLY)
install(FILES ${generated}/${RAILFLOW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${packaging}/railflow.metainfo.xml.in ${generated}/${RAILFLOW_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${generated}/${RAILFLOW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The PNGs are drawn from the SVG by scripts/render-icons.sh and kept in the repository.
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${packaging}/icons/railflow-${size}.png DESTINATION ${icons}/${size}x${size}/apps
          RENAME ${RAILFLOW_APP_ID}.png)
endforeach()
install(FILES ${packaging}/icons/railflow.svg DESTINATION ${icons}/scalable/apps
        RENAME ${RAILFLOW_APP_ID}.svg)

# The manual page is written from the built game's --help, so it says what the game says.
set(man_page ${generated}/railflow.6)
add_custom_command(
  OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:railflow> "-DSUMMARY=${RAILFLOW_SUMMARY}"
          -DOUTPUT=${man_page} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  DEPENDS railflow ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Writing the manual page from railflow --help"
  VERBATIM)
add_custom_target(railflow_man_page ALL DEPENDS ${man_page})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: railflow_<version>_<arch>.deb, its library dependencies found by
# dpkg-shlibdeps (Debian package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME railflow)
set(CPACK_PACKAGE_VENDOR "Railflow developers")
set(CPACK_PACKAGE_CONTACT "Railflow developers <railflow@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${RAILFLOW_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${packaging}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(RAILFLOW_WINDOW)
  # The window's texts: the fonts are read from their Debian paths.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
endif()
include(CPack)

if(RAILFLOW_TESTS)
  # The package built, unpacked into a scratch root and played from there.
  add_test(NAME package_deb
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/deb_test.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_VERSION} $<IF:$<BOOL:${RAILFLOW_WINDOW}>,ON,OFF>)
  set_tests_properties(package_deb PROPERTIES TIMEOUT 300)
  # The commit --version names, read from a checkout, a changed one and folders outside one.
  add_test(NAME build_info_commit
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/build_info_test.sh ${PROJECT_SOURCE_DIR})
endif()
