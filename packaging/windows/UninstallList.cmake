# Writes the uninstaller's list of what the installer puts in place: one Delete per staged
# file and one RMDir per staged folder, deepest first. The uninstaller removes exactly
# these, so a folder the user chose that holds other files (or the printer list the
# program keeps beside itself where it may write) is never swept away with it.
#   cmake -DSTAGE=<staged installation> -DOUT=<.nsh file> -P UninstallList.cmake
file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT staged)
set(files "")
set(folders "")
foreach(path IN LISTS staged)
  string(REPLACE "/" "\\" windows_path "${path}")
  if(IS_DIRECTORY "${STAGE}/${path}")
    list(PREPEND folders "  RMDir \"$INSTDIR\\${windows_path}\"\n")
  else()
    string(APPEND files "  Delete \"$INSTDIR\\${windows_path}\"\n")
  endif()
endforeach()
# Sorted, a folder comes before what it holds; prepended, the deepest come first.
string(REPLACE ";" "" folders "${folders}")
file(WRITE "${OUT}" "; Made by UninstallList.cmake from the staged installation.\n${files}${folders}")
