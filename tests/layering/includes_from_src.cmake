# SPDX-License-Identifier: MIT
# cmake -DSOURCE_DIR=src -P includes_from_src.cmake: fails naming every #include "..." in
# SOURCE_DIR that is not a path from SOURCE_DIR to an existing file, or that climbs with "..".
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(included MATCHES "(^|/)\\.\\.(/|$)" OR NOT EXISTS ${SOURCE_DIR}/${included})
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      string(APPEND faults "\n  ${shown}: #include \"${included}\"")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes not spelled from ${SOURCE_DIR}:${faults}")
endif()
