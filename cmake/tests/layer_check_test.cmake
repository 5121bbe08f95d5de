# The layer check on a small tree that crosses its table in every way the
# check knows, then on the same tree made right: each crossing is named, and
# nothing else is. Then the configure-time check of the links, on a small
# project whose targets cross the same kind of table.
#   cmake -D WORK=<scratch folder> -D GENERATOR=<CMake generator> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/../VzLayerCheck.cmake)
set(rules ${CMAKE_CURRENT_LIST_DIR}/../VzLayerRules.cmake)
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE ${tree}/${path} "${text}\n")
endfunction()

# core (portable) <- edge <- app; edge/special/ belongs to the longest folder
# that holds it, a layer that uses nothing; support is what app's tests may
# also use; lone uses one file of edge; app waits for extra.
file(WRITE ${WORK}/table.cmake [=[
vz_layer(core PORTABLE DOC "the core")
vz_layer(edge USES core DOC "the edge")
vz_layer(edge/special DOC "one folder")
vz_layer(app USES edge PENDING extra TESTS support DOC "app")
vz_layer(support USES core DOC "shared test code")
vz_layer(lone USES edge/win.h DOC "one file of the edge")
vz_layer(extra DOC "more")
]=])
put(core/a.h "#pragma once" "#include <vector>" "#include \"core/b.h\"")
put(core/b.h "#include \"edge/win.h\"" "#include <windows.h>" "  #  ifdef X" "#endif")
# A portable row's tests may hold what its own files may not.
put(core/tests/win32/t.cpp "#include <windows.h>" "#if 1" "#endif" "#include \"core/a.h\"")
put(edge/win.h "#include <windows.h>" "#include \"core/a.h\"")
put(edge/special/s.h "#include \"core/a.h\"")
put(edge/bench/b.cpp "#include \"app/tests/t.h\"")
put(app/main.cpp "#include \"edge/win.h\"" "#include \"core/a.h\"" "#include \"extra/x.h\"" "#include \"missing.h\""
    "#include \"app/tests/t.h\"" "// #include \"stray/x.cpp\"")
put(app/tests/t.h "#include \"app/main.cpp\"" "#include \"support/s.h\"" "#include \"core/a.h\"" "#include \"lone/l.h\"")
put(app/fuzz/f.cpp "#include \"app/tests/t.h\"")
put(support/s.h "#include \"app/tests/t.h\"")
put(lone/l.h "#include \"edge/win.h\"" "#include \"core/a.h\"")
put(extra/x.h "")
put(stray/x.cpp "int x;")
put(build/ignored.cpp "#include \"stray/x.cpp\"")
put(README.md "# Tree" "<!-- layers: written from cmake/VzLayers.cmake by the layers test -->" "| old |"
    "<!-- /layers -->" "The end.")

function(run out)
  execute_process(COMMAND ${CMAKE_COMMAND} -D SOURCE=${tree} -D TABLE=${WORK}/table.cmake ${ARGN} -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out} "${code}\n${stdout}${stderr}" PARENT_SCOPE)
endfunction()

set(failures "")
function(expect text what)
  string(FIND "${text}" "${what}" at)
  if(at LESS 0)
    set(failures "${failures}\n  missing: ${what}" PARENT_SCOPE)
  endif()
endfunction()
function(refuse text what)
  string(FIND "${text}" "${what}" at)
  if(NOT at LESS 0)
    set(failures "${failures}\n  unexpected: ${what}" PARENT_SCOPE)
  endif()
endfunction()

run(out)
foreach(line
    "core/b.h: includes edge/win.h: layer core may not use edge"
    "core/b.h: includes the system header <windows.h> in portable code (layer core)"
    "core/b.h: '  #  ifdef X' in portable code"
    "edge/special/s.h: includes core/a.h: layer edge/special may not use core"
    "app/main.cpp: includes \"missing.h\", which is no file below the tree's root"
    "app/main.cpp: includes app/tests/t.h: layer app may not use the tests of app"
    "support/s.h: includes app/tests/t.h: layer support may not use the tests of app"
    "edge/bench/b.cpp: includes app/tests/t.h: the tests of edge may not use the tests of app"
    "app/tests/t.h: includes lone/l.h: the tests of app may not use lone"
    "lone/l.h: includes core/a.h: layer lone may not use core"
    "stray/x.cpp: no layer holds it"
    "pending: app/main.cpp: includes extra/x.h (layer app uses extra)"
    "README.md: its table differs"
    "| `core/` | headers only | nothing | none | the core |"
    "| `app/` | headers only | edge, pending: extra | also support | app |")
  expect("${out}" "${line}")
endforeach()
# Problems start their lines; what is allowed (a row's tests using it, what
# it names in TESTS and what those use; one file named), commented out or in
# a build tree is none.
foreach(line "  edge/win.h:" "  core/a.h:" "  core/tests/" "  app/fuzz/" "app/main.cpp: includes edge/win.h"
             "app/main.cpp: includes core/a.h" "app/tests/t.h: includes app/main.cpp" "app/tests/t.h: includes support/s.h"
             "app/tests/t.h: includes core/a.h" "lone/l.h: includes edge/win.h" "stray/x.cpp: includes" "ignored.cpp"
             "<vector>")
  refuse("${out}" "${line}")
endforeach()
if(out MATCHES "^0\n")
  string(APPEND failures "\n  the check passed a tree that crosses its table")
endif()

# Made right: the README written, the crossings gone; what is pending stays
# reported and lets the check pass.
run(out -D UPDATE_README=ON)
file(WRITE ${tree}/core/b.h "#pragma once\n")
file(WRITE ${tree}/edge/special/s.h "\n")
file(WRITE ${tree}/edge/bench/b.cpp "#include \"edge/win.h\"\n")
file(WRITE ${tree}/app/main.cpp "#include \"edge/win.h\"\n#include \"core/a.h\"\n#include \"extra/x.h\"\n")
file(WRITE ${tree}/app/tests/t.h "#include \"app/main.cpp\"\n#include \"support/s.h\"\n")
file(WRITE ${tree}/support/s.h "#include \"core/a.h\"\n")
file(WRITE ${tree}/lone/l.h "#include \"edge/win.h\"\n")
file(REMOVE ${tree}/stray/x.cpp)
run(out)
if(NOT out MATCHES "^0\n")
  string(APPEND failures "\n  the right tree failed:\n${out}")
endif()
expect("${out}" "pending: app/main.cpp: includes extra/x.h")
file(READ ${tree}/README.md readme)
expect("${readme}" "| `edge/special/` | headers only | nothing | none | one folder |\n")
expect("${readme}" "| `extra/` | headers only | nothing | none | more |\n<!-- /layers -->\nThe end.")

# Refused before any file is read: a use of a file that is not there, a row
# for a tests folder, a use that comes back round.
file(COPY_FILE ${WORK}/table.cmake ${WORK}/right.cmake)
file(APPEND ${WORK}/table.cmake "vz_layer(ghost USES core/none.h DOC \"a\")\n")
run(out)
expect("${out}" "the table: ghost uses core/none.h, which is no file of a row")
file(COPY_FILE ${WORK}/right.cmake ${WORK}/table.cmake)
file(APPEND ${WORK}/table.cmake "vz_layer(app/tests DOC \"a\")\n")
run(out)
expect("${out}" "vz_layer(app/tests): tests/, bench/ and fuzz/ are the tests")
file(COPY_FILE ${WORK}/right.cmake ${WORK}/table.cmake)
file(APPEND ${WORK}/table.cmake "vz_layer(loop USES loop2 DOC \"a\")\n"
                                "vz_layer(loop2 USES support loop DOC \"b\")\n")
run(out)
expect("${out}" "the uses come back round: loop;loop2;loop")

# The links, at configure time: a row's targets link those of the rows it
# may use, its tests' targets also those of what it names in TESTS; a file
# use gives no target.
set(project ${WORK}/project)
file(REMOVE_RECURSE ${project})
file(WRITE ${project}/empty.c "int empty;\n")
file(WRITE ${project}/table.cmake [=[
vz_layer(core TARGETS core_lib DOC "a")
vz_layer(app TARGETS app_lib USES core lone/x.h TESTS helper TEST_TARGETS app_test DOC "b")
vz_layer(helper TARGETS helper_lib DOC "c")
vz_layer(lone TARGETS lone_lib DOC "d")
vz_layer(other TARGETS other_lib DOC "e")
]=])
function(configure links out)
  file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(t LANGUAGES C)\n"
             "include(${rules})\ninclude(table.cmake)\n"
             "foreach(t core_lib app_lib helper_lib lone_lib other_lib)\n  add_library(\${t} STATIC empty.c)\nendforeach()\n"
             "add_executable(app_test empty.c)\n${links}\nvz_check_layer_links()\n")
  file(REMOVE_RECURSE ${project}/build)
  execute_process(COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${project} -B ${project}/build
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  set(${out} "${code}\n${stdout}${stderr}" PARENT_SCOPE)
endfunction()
set(right "target_link_libraries(app_lib PRIVATE core_lib)\ntarget_link_libraries(app_test PRIVATE app_lib helper_lib core_lib)")
configure("${right}\ntarget_link_libraries(core_lib PRIVATE app_lib)\ntarget_link_libraries(app_lib PRIVATE helper_lib lone_lib)\ntarget_link_libraries(app_test PRIVATE other_lib)" out)
foreach(line "core_lib (core) links app_lib (app)" "app_lib (app) links helper_lib (helper)"
             "app_lib (app) links lone_lib (lone)" "app_test (app:tests) links other_lib (other)")
  expect("${out}" "${line}")
endforeach()
foreach(line "links core_lib" "app_test (app:tests) links helper_lib" "app_test (app:tests) links app_lib")
  refuse("${out}" "${line}")
endforeach()
configure("${right}" out)
if(NOT out MATCHES "^0\n")
  string(APPEND failures "\n  the right links failed:\n${out}")
endif()

if(failures)
  message(FATAL_ERROR "The layer check:${failures}")
endif()
