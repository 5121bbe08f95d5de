# Test helpers shared by every folder.
#   vz_test(NAME src... [LIBS lib...] [WINDOWS_ONLY] [NATIVE_ONLY] [DISPLAY] [RUN_SERIAL]
#           [SERVER] [KILLS_SERVER gtest-filter] [AFTER_SERVER_KILL] [AT_144_DPI gtest-filter])
# LIBS: the layers (and system libraries) the test uses; nothing else is
# linked but GoogleTest.
# Every GoogleTest case is a CTest test of its own, named NAME.Suite.Case.
# Windows cases are listed at test time (NAME.exe --gtest_list_tests under
# Wine), inside the prefix and on the display the test command starts.
#   DISPLAY            the cases make real windows
#   SERVER             the cases drive the reference server
#   RUN_SERIAL         nothing else may run in the case's Wine session
#   KILLS_SERVER f     the cases matching the positive filter f kill that
#                      server on purpose: they run after every other server case
#   AFTER_SERVER_KILL  all cases check what is left after those: they run last
#   AT_144_DPI f       the cases matching f run in a Wine session started at
#                      144 DPI (VZ_SESSION_DPI, see wine-emulator.sh); they
#                      must take a shard
# Under Wine, a case that is DISPLAY, SERVER or RUN_SERIAL takes a shard for
# itself (see VZ_WINE_SHARD_PROPERTIES): a Wine session of its own, with its
# desktop, its reference server and its journal. The kill and after-kill
# cases carry the label com_after_kill (the test command gives them a second
# attempt, see scripts/test.sh) and run alone, in the run's own prefix.
enable_testing()
include(GoogleTest)

# The cross build's test programs (their own sources and GoogleTest) are
# compiled without optimisation: at -O2 the code generator spends most of the
# build on their many small checks, while what they test, the product's
# libraries and the plug-in, is built as configured. Their debug information
# is line tables only (-g1): enough for backtraces and breakpoints by line,
# and lighter to write and to link.
set(VZ_TEST_CODE_OPTIONS -O0 -g1)

# GoogleTest: natively the installed package when there is one; otherwise,
# and always for the cross build (the host's libraries cannot link into it),
# built from its sources.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
  find_path(VZ_GTEST_SRC NAMES googletest/include/gtest/gtest.h
            PATHS /usr/src/googletest /usr/local/src/googletest /opt/googletest
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "GoogleTest sources (the folder holding googletest/ and googlemock/)")
  if(NOT EXISTS "${VZ_GTEST_SRC}/CMakeLists.txt" OR NOT EXISTS "${VZ_GTEST_SRC}/googletest/include/gtest/gtest.h")
    message(FATAL_ERROR "GoogleTest sources not found (VZ_GTEST_SRC='${VZ_GTEST_SRC}'): "
                        "install the Debian package googletest, or pass -DVZ_GTEST_SRC=<folder>.")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # No test uses GoogleMock.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${VZ_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
    if(CMAKE_CROSSCOMPILING)
      target_compile_options(${lib} PRIVATE ${VZ_TEST_CODE_OPTIONS})
    endif()
  endforeach()
endif()

# The shards are copies of the run's booted prefix, each with a display and a
# session of its own (scripts/winenv.sh, vz_start_shards), one CTest resource
# each; cmake/wine-emulator.sh runs a case in the one it was given, and stops
# a case that wants one but was given none.
set(VZ_WINE_SHARD_PROPERTIES RESOURCE_GROUPS shard:1 ENVIRONMENT VZ_WANTS_SHARD=1)

# Test programs start from precompiled headers, compiled once with their
# options: GoogleTest's and the C++ library's most used, and for those that
# run on Windows only, the system's headers they use too. Each header's
# target needs a source; it lives in the build tree.
set(vz_test_headers <gtest/gtest.h> <algorithm> <atomic> <chrono> <functional> <map> <memory> <optional>
                    <string> <thread> <vector>)
file(WRITE ${CMAKE_BINARY_DIR}/vz_test_pch.cpp "")
function(_vz_test_pch target)
  add_library(${target} OBJECT ${CMAKE_BINARY_DIR}/vz_test_pch.cpp)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    target_compile_options(${target} PRIVATE ${VZ_TEST_CODE_OPTIONS})
  endif()
endfunction()
_vz_test_pch(vz_test_pch ${vz_test_headers})
if(WIN32)
  _vz_test_pch(vz_win32_test_pch ${vz_test_headers} <windows.h> <commctrl.h> <oleauto.h> <psapi.h> <shlobj.h>)
  # Every Windows test program ends once the threads it started have started
  # (testkit/win32/started_threads.cpp says why).
  add_library(vz_started_threads OBJECT ${CMAKE_SOURCE_DIR}/testkit/win32/started_threads.cpp)
  target_link_libraries(vz_started_threads PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_options(vz_started_threads PRIVATE ${VZ_TEST_CODE_OPTIONS})
endif()

if(WIN32)
  # Orders the kill cases after every other server case without naming them:
  # CTest runs a fixture's cleanup after all tests that require it.
  add_test(NAME vouchersrv_cases_done COMMAND ${CMAKE_COMMAND} -E true)
  set_tests_properties(vouchersrv_cases_done PROPERTIES LABELS "wine;server" FIXTURES_CLEANUP vouchersrv)
endif()

# Windows: the cases of NAME that match FILTER ("" all) become CTest tests at
# test time; the labels and further property text are set on them once they
# are listed.
function(_vz_wine_cases name stage filter labels more)
  set(cases ${name}_${stage}_cases)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}."
                       TEST_FILTER "${filter}" TEST_LIST ${cases})
  set(props "TIMEOUT 300 LABELS \"${labels}\"")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${cases}_properties.cmake)
  file(WRITE ${file} "if(${cases})\n  set_tests_properties(\${${cases}} PROPERTIES ${props}${more})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

function(vz_test name)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;DISPLAY;RUN_SERIAL;SERVER;AFTER_SERVER_KILL"
                        "KILLS_SERVER;AT_144_DPI" "LIBS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  if(CMAKE_CROSSCOMPILING)
    target_compile_options(${name} PRIVATE ${VZ_TEST_CODE_OPTIONS})
  endif()
  if(T_WINDOWS_ONLY)
    target_precompile_headers(${name} REUSE_FROM vz_win32_test_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM vz_test_pch)
  endif()
  # A test of the real plug-in links none of its layers but reads our headers.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(WIN32)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:vz_started_threads>)
  endif()
  if(NOT WIN32)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)
    return()
  endif()

  set(labels wine)
  set(shard OFF)
  set(more "")
  if(T_DISPLAY)
    list(APPEND labels display)
    set(shard ON)
  endif()
  if(T_RUN_SERIAL)
    set(shard ON)
  endif()
  set(server OFF)
  if(T_SERVER OR T_KILLS_SERVER OR T_AFTER_SERVER_KILL)
    # The cases switch the server's test behaviour and read its journal.
    set(server ON)
    set(shard ON)
    list(APPEND labels server)
  endif()

  # Under Wine a killed server's class stays refused until every process of
  # the prefix has ended: the kill cases run after every other server case, the
  # after-kill cases after them, and each of these in a fresh Wine session
  # (see wine-emulator.sh), alone, in the run's own prefix: the after-kill
  # cases read what the kill cases left there.
  set(fresh " RUN_SERIAL TRUE ENVIRONMENT VZ_FRESH_WINE_SESSION=1")
  if(T_AFTER_SERVER_KILL)
    _vz_wine_cases(${name} after "" "${labels};com_after_kill" "${fresh} FIXTURES_REQUIRED vouchersrv_killed")
    return()
  endif()
  set(others "")
  if(T_KILLS_SERVER)
    _vz_wine_cases(${name} kill "${T_KILLS_SERVER}" "${labels};com_after_kill"
                   "${fresh} DEPENDS vouchersrv_cases_done FIXTURES_SETUP vouchersrv_killed")
    list(APPEND others "${T_KILLS_SERVER}")
  endif()
  if(server)
    string(APPEND more " FIXTURES_REQUIRED vouchersrv")
  endif()
  if(T_AT_144_DPI)
    if(NOT shard)
      message(FATAL_ERROR "vz_test(${name}): AT_144_DPI cases restart their Wine session, so they need a shard")
    endif()
    _vz_wine_cases(${name} dpi "${T_AT_144_DPI}" "${labels};dpi"
                   "${more} RESOURCE_GROUPS shard:1 ENVIRONMENT \"VZ_WANTS_SHARD=1;VZ_SESSION_DPI=144\"")
    list(APPEND others "${T_AT_144_DPI}")
  endif()
  if(shard)
    list(JOIN VZ_WINE_SHARD_PROPERTIES " " shard_props)
    string(APPEND more " ${shard_props}")
  endif()
  if(others)
    list(JOIN others ":" others)
    set(others "-${others}")
  endif()
  _vz_wine_cases(${name} all "${others}" "${labels}" "${more}")
endfunction()
