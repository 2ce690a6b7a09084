# Strips the programs and DLLs of the staged installation (Qt's and MinGW's runtime DLLs
# come with their symbols), as the Debian package's programs are stripped.
#   cmake -DSTAGE=<staged installation> -DSTRIP=<strip program> -P StripStage.cmake
file(GLOB_RECURSE binaries "${STAGE}/*.exe" "${STAGE}/*.dll")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
