# cmake -D OBJCOPY=... -D IN=built -D OUT=shipped -P VzStrip.cmake
# OUT gets the loadable image of IN without symbols or debug information,
# OUT.debug that information, linked from OUT by name and checksum
# (.gnu_debuglink: gdb and addr2line look for it beside OUT). OUT keeps IN's
# link time stamp: objcopy would write the current time into the PE header.

# A little-endian 32-bit field of the file, as a number.
function(read_u32 file offset out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

read_u32("${IN}" 60 pe)  # e_lfanew
file(READ "${IN}" signature OFFSET ${pe} LIMIT 4 HEX)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${IN} is not a PE image")
endif()
math(EXPR stamp_at "${pe} + 8")  # after the signature, Machine and NumberOfSections
read_u32("${IN}" ${stamp_at} stamp)
set(ENV{SOURCE_DATE_EPOCH} ${stamp})

execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${IN}" "${OUT}.debug" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${OUT}.debug" "${IN}" "${OUT}"
                COMMAND_ERROR_IS_FATAL ANY)
