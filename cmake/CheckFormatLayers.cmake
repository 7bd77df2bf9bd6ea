# Checks that the format engine's folders stand on each other one way:
#   container <- common <- fbx5, fbx6, fbx7 <- entries
# and that the scene model below them includes none of them. A file may
# include its own folder and the folders below it, never one beside or above
# it: a generation never includes another generation's folder.
#   cmake -DSOURCE_DIR=<project root> -P CheckFormatLayers.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(allowed_container container)
set(allowed_common container common)
set(allowed_fbx5 container common fbx5)
set(allowed_fbx6 container common fbx6)
set(allowed_fbx7 container common fbx7)
set(allowed_entries container common fbx5 fbx6 fbx7 entries)
set(layers container common fbx5 fbx6 fbx7 entries)

set(faults "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/fbxformat ${SOURCE_DIR}/fbxformat/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/fbxformat/${folder} AND NOT folder IN_LIST layers)
    string(APPEND faults "\n  fbxformat/${folder}: a folder outside the layers")
  endif()
endforeach()

function(check_sources root allowed)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp
       ${SOURCE_DIR}/${root}/*.inl)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]fbxformat/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"<]*[\"<]fbxformat/([^/\">]*).*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed)
        string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*).*" "\\1" path "${line}")
        string(APPEND faults "\n  ${source} includes ${path}")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS layers)
  check_sources(fbxformat/${layer} "${allowed_${layer}}")
endforeach()
check_sources(platform/kit "")

if(faults)
  message(FATAL_ERROR "The format engine's layers are crossed:${faults}")
endif()
