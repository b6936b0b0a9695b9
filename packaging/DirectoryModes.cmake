# Run by CPack once the files are installed in its staging folder, before it packs them. The
# installation sets its files' modes, but makes their folders with the mode CMake hands to mkdir,
# which the builder's umask still masks; every folder is set to 0755, as Debian has them, so that
# the package is the same whatever the builder's umask.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
file(CHMOD ${entries} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
