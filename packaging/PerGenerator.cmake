# Included by CPack once for each generator it runs. The mode fixes read and write the .deb's own
# archive, so they run for the Debian package only; the source package is a plain tar of the tree.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_RS_PACKAGING_DIR}/DirectoryModes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CPACK_RS_PACKAGING_DIR}/MemberModes.cmake)
endif()
