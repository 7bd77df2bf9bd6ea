# Precompiles, once per target, the headers that nearly every source of it
# includes: the standard library's, the kit's core, the field container's and
# GoogleTest's. A full build (the test command makes four from scratch) then
# parses them once per target instead of once per source. The test command
# uses it in its clang build: through a precompiled header, gcc 12 loses
# track of which code comes from the standard library and reports false
# array-bounds warnings inside it.
#
# Only the headers a target may include through what it links are added, so a
# source still fails to build when it lacks an include of a header its
# target cannot reach.

set(vantrel_pch_std <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <set> <string>
    <vector>)
set(vantrel_pch_kit
    ${PROJECT_SOURCE_DIR}/platform/kit/core/FbxObject.h
    ${PROJECT_SOURCE_DIR}/platform/kit/core/FbxManager.h
    ${PROJECT_SOURCE_DIR}/platform/kit/scene/FbxNode.h
    ${PROJECT_SOURCE_DIR}/platform/kit/scene/FbxScene.h
    ${PROJECT_SOURCE_DIR}/platform/kit/geometry/FbxGeometry.h)
set(vantrel_pch_container ${PROJECT_SOURCE_DIR}/fbxformat/container/FbxFieldContainer.h)
set(vantrel_pch_tests <filesystem> <fstream> <gtest/gtest.h>)

# Every target defined in a folder and those below it.
function(vantrel_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vantrel_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vantrel_precompile_headers)
  vantrel_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    # Bundled third-party sources (the Windows build's GoogleTest) stay as they are.
    string(FIND "${source_dir}" "${PROJECT_SOURCE_DIR}" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    # A header compiled for one or two sources saves nothing.
    if(count LESS 3)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    set(headers ${vantrel_pch_std})
    set(reach ${target} ${links})
    if(reach MATCHES "(^|;)(kit|fbxcontainer|fbxcommon|fbx5|fbx6|fbx7|fbxentries|binding)(;|$)")
      list(APPEND headers ${vantrel_pch_kit})
    endif()
    if(reach MATCHES "(^|;)(fbxcontainer|fbxcommon|fbx5|fbx6|fbx7|fbxentries|binding)(;|$)")
      list(APPEND headers ${vantrel_pch_container})
    endif()
    if(links MATCHES "GTest::gtest")
      list(APPEND headers ${vantrel_pch_tests})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
vantrel_precompile_headers()
