# The Debian package: `make package` runs `cpack -G DEB` in a Release build configured for /usr
# with the program in /usr/games, where Debian puts games. Its dependencies come from the
# binaries, and it carries the documents Debian asks of every package.
set(RS_PACKAGE_NAME ruvakisendoru)
set(RS_DOC_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/${RS_PACKAGE_NAME})

# Debian wants the changelog and the manual page compressed, without a time stamp in the gzip
# header so that the package is the same at every build.
configure_file(packaging/RuvakiSendoru.6.in packaging/RuvakiSendoru.6 @ONLY)
set(RS_COMPRESSED)
foreach(source ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/RuvakiSendoru.6)
  cmake_path(GET source FILENAME name)
  set(copy ${CMAKE_BINARY_DIR}/packaging/compressed/${name})
  set(compressed ${copy}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND RS_COMPRESSED ${compressed})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${RS_COMPRESSED})
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/compressed/changelog.gz
  DESTINATION ${RS_DOC_FOLDER})
install(FILES ${CMAKE_BINARY_DIR}/packaging/compressed/RuvakiSendoru.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${RS_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "RuvakiSendoru developers")
set(CPACK_PACKAGE_CONTACT "RuvakiSendoru developers <ruvakisendoru@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board game for two players with a Japanese interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Two oni, red Ruvaki and blue Sendoru, move, step on and kick each other on a
7x7 board; each turn the die gives the side to move one to six actions. A
person or one of three computer levels plays each side, and a roster of named
players keeps the wins of every pairing.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load at run time rather than link: the toolkit's plugin that shows windows on
# X11, and the font the texts are drawn in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
# CPack leaves the .deb's folders' modes and its archive members' modes to the builder's umask;
# PerGenerator.cmake sets them for that package alone.
set(CPACK_RS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PerGenerator.cmake)
# `make package_source`: the source tree without build folders or the version control's. Its
# patterns reach CPack as written.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${RS_PACKAGE_NAME}-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" RS_SOURCE_PATTERN "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${RS_SOURCE_PATTERN}/build[^/]*/" "/\\.git/" "/\\.git$" "\\.user$"
  "~$" "\\.swp$")
include(CPack)
