# Test programs of the Windows build: GoogleTest built from Debian's sources
# with the Windows toolchain, nothing downloaded; each program runs under
# wine64 in a wine prefix of its own inside the build folder.
set(VANTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built with the Windows toolchain")
if(NOT EXISTS ${VANTREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${VANTREL_GOOGLETEST_SOURCE}: run scripts/install-deps")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VANTREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

find_program(VANTREL_WINE64 NAMES wine64 PATHS /usr/lib/wine)
set(VANTREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# No display, no debug channels, and no offer to fetch the components wine
# would otherwise install into a new prefix.
set(VANTREL_WINE_ENVIRONMENT
  "WINEPREFIX=${VANTREL_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
set(VANTREL_WINE_ENVIRONMENT_CHANGES "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")

if(VANTREL_WINE64)
  # The first start fills the prefix (or brings it up to date); the tests
  # wait for it instead of racing to make it.
  add_test(NAME wine_prefix COMMAND ${VANTREL_WINE64} wineboot)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300
    ENVIRONMENT "${VANTREL_WINE_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "${VANTREL_WINE_ENVIRONMENT_CHANGES}")
else()
  # A missing wine must not pass as a green run.
  add_test(NAME wine_prefix COMMAND ${CMAKE_COMMAND} -E echo "wine64 is missing: run scripts/install-deps")
  set_tests_properties(wine_prefix PROPERTIES WILL_FAIL ON FIXTURES_SETUP wine)
endif()

# A Windows path for a path of this machine: wine shows the root as drive Z.
function(vantrel_windows_path out path)
  get_filename_component(path "${path}" ABSOLUTE)
  string(REPLACE "/" "\\\\" path "${path}")
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

# The shared test inputs as the Windows programs name them.
foreach(dir VANTREL_SHARED_DIR VANTREL_CORPUS_DIR VANTREL_REFERENCE_DIR)
  vantrel_windows_path(${dir} "${${dir}}")
endforeach()

# A CTest test that runs a program of the Windows build under wine64 with the
# given arguments; a filter that matches no test fails it. One wine program
# runs at a time: wine 8 can hang a new thread for good while a second
# process starts in the same prefix.
function(vantrel_wine_test test program)
  add_test(NAME ${test} COMMAND ${program} ${ARGN})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine
    FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran"
    ENVIRONMENT "${VANTREL_WINE_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "${VANTREL_WINE_ENVIRONMENT_CHANGES}")
endfunction()
