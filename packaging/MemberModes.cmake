# Run by CPack once the package is written. CPack stores each of the package's archive members
# (debian-binary, control.tar.gz, data.tar.gz) with the mode its own working file got from the
# umask, and has no setting for it; they are set to 0644, as dpkg-deb stores them, so that the
# package is the same whatever the builder's umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${package} end)
  # After the archive's magic line come the members, each a header of 60 bytes of text (its mode in
  # 8 from byte 40, its size in 10 from byte 48, "`\n" at the end), then its data at an even length.
  set(header_at 8)
  while(header_at LESS end)
    file(READ ${package} header OFFSET ${header_at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$" OR NOT header MATCHES "`\n$")
      message(FATAL_ERROR "${package}: no archive member header at byte ${header_at}")
    endif()
    math(EXPR mode_at "${header_at} + 40")
    execute_process(COMMAND printf "%-8s" 100644
      COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header_at "${header_at} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
