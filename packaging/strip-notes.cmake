# Run by CPack after the stripped programs were laid out for the package: takes out
# the compiler's .comment and .note sections as well, as Debian's packaging tools do,
# since they only tell how a program was made.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS candidates)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_PPU_OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${CPACK_PPU_OBJCOPY} failed on ${file}")
    endif()
  endif()
endforeach()
