# cmake -D OBJCOPY=... -D OBJDUMP=... -D ADDR2LINE=... -D WORK=folder
#       -D "FILES=built;shipped;..." -P VzReleaseCheck.cmake
# Each shipped binary must be the built one, the one the tests ran, less its
# symbols and debug information: the same loaded image and headers, no debug
# sections, and that information in SHIPPED.debug, reachable from it.
set(problems "")

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${rc} ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# objdump -p without what stripping changes by design: the file's name, the
# symbols-stripped flag, the image and header sizes and the checksum.
function(headers file out)
  run(text "${OBJDUMP}" -p "${file}")
  string(REGEX REPLACE "[^\n]*file format[^\n]*\n" "" text "${text}")
  string(REGEX REPLACE "\n[ \t]*symbols stripped" "" text "${text}")
  string(REGEX REPLACE "\n(SizeOfImage|SizeOfHeaders|CheckSum)[^\n]*" "" text "${text}")
  string(REGEX MATCH "Characteristics 0x([0-9a-f]+)" flags "${text}")
  math(EXPR flags "0x${CMAKE_MATCH_1} & ~0x8" OUTPUT_FORMAT HEXADECIMAL)  # IMAGE_FILE_LOCAL_SYMS_STRIPPED
  string(REGEX REPLACE "Characteristics 0x[0-9a-f]+" "Characteristics ${flags}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(source_of file address out)
  run(text "${ADDR2LINE}" -e "${file}" ${address})
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK}")
while(FILES)
  list(POP_FRONT FILES built shipped)
  get_filename_component(name "${shipped}" NAME)

  run(sections "${OBJDUMP}" -h "${shipped}")
  if(sections MATCHES "\\.debug_")
    list(APPEND problems "${name} still holds debug sections")
  endif()
  if(NOT sections MATCHES "\\.gnu_debuglink")
    list(APPEND problems "${name} has no link to its debug file")
  endif()
  run(sections "${OBJDUMP}" -h "${shipped}.debug")
  if(NOT sections MATCHES " \\.debug_info ")
    list(APPEND problems "${name}.debug holds no debug information")
  endif()

  run(ignored "${OBJCOPY}" -O binary -R .gnu_debuglink "${built}" "${WORK}/${name}.built.img")
  run(ignored "${OBJCOPY}" -O binary -R .gnu_debuglink "${shipped}" "${WORK}/${name}.shipped.img")
  file(SHA256 "${WORK}/${name}.built.img" a)
  file(SHA256 "${WORK}/${name}.shipped.img" b)
  if(NOT a STREQUAL b)
    list(APPEND problems "${name}: the loaded image differs from the built one")
  endif()
  headers("${built}" a)
  headers("${shipped}" b)
  if(NOT a STREQUAL b)
    list(APPEND problems "${name}: the headers differ from the built one's")
  endif()

  # The entry point's source line, found only through the debug file.
  run(text "${OBJDUMP}" -f "${shipped}")
  string(REGEX MATCH "start address (0x[0-9a-f]+)" ignored "${text}")
  source_of("${built}" ${CMAKE_MATCH_1} a)
  source_of("${shipped}" ${CMAKE_MATCH_1} b)
  if(b MATCHES "^\\?\\?" OR NOT a STREQUAL b)
    list(APPEND problems "${name}: the entry point resolves to '${b}', built: '${a}'")
  endif()

  file(SIZE "${built}" a)
  file(SIZE "${shipped}" b)
  file(SIZE "${shipped}.debug" c)
  message(STATUS "${name}: ${b} bytes shipped, ${c} bytes of debug information beside it; built ${a} bytes")
endwhile()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "release artifact:\n  ${text}")
endif()
