# The layer check on a small tree that crosses its table in every way the
# check knows, then on the same tree made right: each crossing is named, and
# nothing else is.
#   cmake -D WORK=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/../VzLayerCheck.cmake)
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE ${tree}/${path} "${text}\n")
endfunction()

# core (portable) <- edge <- app; edge/special.h belongs to the longest path
# that holds it (neither the first row nor the last), a layer that uses
# nothing; tests are waited for by app.
file(WRITE ${WORK}/table.cmake [=[
vz_layer(core PORTABLE FILES core/ DOC "the core")
vz_layer(edge FILES edge/ USES core DOC "the edge")
vz_layer(special FILES edge/special.* DOC "one file")
vz_layer(spare FILES edge/spe* USES core DOC "a wider pattern")
vz_layer(app FILES app/ USES edge PENDING tests DOC "the program")
vz_layer(tests FILES tests/ USES app DOC "the tests")
]=])
put(core/a.h "#pragma once" "#include <vector>" "#include \"core/b.h\"")
put(core/b.h "#include \"edge/win.h\"" "#include <windows.h>" "  #  ifdef X" "#endif")
put(edge/win.h "#include <windows.h>" "#include \"core/a.h\"")
put(edge/special.h "#include \"core/a.h\"")
put(app/main.cpp "#include \"edge/win.h\"" "#include \"core/a.h\"" "#include \"tests/t.h\"" "#include \"missing.h\""
    "// #include \"stray/x.cpp\"")
put(tests/t.h "#include \"app/main.cpp\"")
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
    "edge/special.h: includes core/a.h: layer special may not use core"
    "app/main.cpp: includes \"missing.h\", which is no file below the tree's root"
    "stray/x.cpp: no layer holds it"
    "pending: app/main.cpp: includes tests/t.h (layer app uses tests)"
    "README.md: its table differs"
    "| core | `core/` | headers only | nothing | the core |"
    "| app | `app/` | headers only | edge, pending: tests | the program |")
  expect("${out}" "${line}")
endforeach()
# Problems start their lines; what is allowed, commented out or in a build
# tree is none.
foreach(line "\n  edge/win.h:" "\n  core/a.h:" "\n  tests/t.h:" "app/main.cpp: includes edge/win.h"
             "app/main.cpp: includes core/a.h" "stray/x.cpp: includes" "ignored.cpp" "<vector>")
  refuse("${out}" "${line}")
endforeach()
if(out MATCHES "^0\n")
  string(APPEND failures "\n  the check passed a tree that crosses its table")
endif()

# Made right: the README written, the crossings gone; what is pending stays
# reported and lets the check pass.
run(out -D UPDATE_README=ON)
file(WRITE ${tree}/core/b.h "#pragma once\n")
file(WRITE ${tree}/edge/special.h "\n")
file(WRITE ${tree}/app/main.cpp "#include \"edge/win.h\"\n#include \"core/a.h\"\n#include \"tests/t.h\"\n")
file(REMOVE ${tree}/stray/x.cpp)
run(out)
if(NOT out MATCHES "^0\n")
  string(APPEND failures "\n  the right tree failed:\n${out}")
endif()
expect("${out}" "pending: app/main.cpp: includes tests/t.h")
file(READ ${tree}/README.md readme)
expect("${readme}" "| special | `edge/special.*` | headers only | nothing | one file |\n")
expect("${readme}" "| tests | `tests/` | headers only | app | the tests |\n<!-- /layers -->\nThe end.")

# A use that comes back round is refused before any file is read.
file(APPEND ${WORK}/table.cmake "vz_layer(loop FILES loop/ USES loop2 DOC \"a\")\n"
                                "vz_layer(loop2 FILES loop2/ USES tests loop DOC \"b\")\n")
run(out)
expect("${out}" "the uses come back round: loop;loop2;loop")

if(failures)
  message(FATAL_ERROR "The layer check:${failures}")
endif()
