# Test helpers shared by every folder.
#   vz_test(NAME src... [LIBS lib...] [WINDOWS_ONLY] [NATIVE_ONLY] [DISPLAY])
# Native tests are discovered one by one; Windows tests run as one CTest test
# per executable under the cross-compiling emulator (Wine). DISPLAY marks a
# test that makes real windows: it needs the Xvfb the test command starts.
# Add further locks with set_property(... APPEND PROPERTY RESOURCE_LOCK ...).
enable_testing()

# GoogleTest: natively the installed package when there is one; otherwise,
# and always for the cross build (the host's libraries cannot link into it),
# built from its sources.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()
if(NOT TARGET GTest::gmock OR NOT TARGET GTest::gtest_main)
  find_path(VZ_GTEST_SRC NAMES googletest/include/gtest/gtest.h googlemock/include/gmock/gmock.h
            PATHS /usr/src/googletest /usr/local/src/googletest /opt/googletest
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            DOC "GoogleTest sources (the folder holding googletest/ and googlemock/)")
  if(NOT EXISTS "${VZ_GTEST_SRC}/googlemock/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found (VZ_GTEST_SRC='${VZ_GTEST_SRC}'): "
                        "install the Debian package googletest, or pass -DVZ_GTEST_SRC=<folder>.")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${VZ_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()

include(GoogleTest)

function(vz_test name)
  cmake_parse_arguments(T "WINDOWS_ONLY;NATIVE_ONLY;DISPLAY" "" "LIBS" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vzplatform GTest::gmock GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "wine")
    if(T_DISPLAY)
      # One desktop for every Wine process of the prefix: a test's windows
      # take the focus and the foreground from another's, so tests that make
      # windows run one at a time (the others still run beside them).
      set_property(TEST ${name} APPEND PROPERTY LABELS "display")
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK desktop)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "native")
  endif()
endfunction()
