# The release artifact of the Windows build: the shipped plug-in and programs
# stripped in release/, each with its debug information beside it in
# NAME.debug. The tests run the unstripped build in bin/; release.artifact
# checks that each shipped file is that build less its debug information, and
# release.plugin_dll_test runs the plug-in's export tests against the
# stripped plug-in.
set(release ${CMAKE_BINARY_DIR}/release)
string(REGEX REPLACE "objcopy$" "addr2line" VZ_ADDR2LINE "${CMAKE_OBJCOPY}")

set(shipped "")
set(pairs "")
# Target and file (an output's name cannot come from a target's properties).
set(files VUzEdida VUzEdida.odql demohost demohost.exe vouchersrv vouchersrv.exe)
while(files)
  list(POP_FRONT files target name)
  set(out "${release}/${name}")
  add_custom_command(OUTPUT "${out}" "${out}.debug"
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${release}
                     COMMAND ${CMAKE_COMMAND} -D OBJCOPY=${CMAKE_OBJCOPY} -D IN=$<TARGET_FILE:${target}> -D OUT=${out}
                             -P ${CMAKE_CURRENT_LIST_DIR}/VzStrip.cmake
                     DEPENDS ${target} ${CMAKE_CURRENT_LIST_DIR}/VzStrip.cmake
                     COMMENT "Stripping ${name} into release/" VERBATIM)
  list(APPEND shipped "${out}" "${out}.debug")
  list(APPEND pairs "$<TARGET_FILE:${target}>" "${out}")
endwhile()

# The export tests beside the stripped plug-in: LoadLibrary finds the one in
# the program's own folder first.
set(check ${CMAKE_BINARY_DIR}/release-check)
add_custom_command(OUTPUT ${check}/VUzEdida.odql ${check}/plugin_dll_test.exe
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${check}
                   COMMAND ${CMAKE_COMMAND} -E copy ${release}/VUzEdida.odql $<TARGET_FILE:plugin_dll_test> ${check}
                   DEPENDS ${release}/VUzEdida.odql plugin_dll_test VERBATIM)
add_custom_target(release ALL DEPENDS ${shipped} ${check}/VUzEdida.odql ${check}/plugin_dll_test.exe)

add_test(NAME release.artifact
         COMMAND ${CMAKE_COMMAND} -D OBJCOPY=${CMAKE_OBJCOPY} -D OBJDUMP=${CMAKE_OBJDUMP} -D ADDR2LINE=${VZ_ADDR2LINE}
                 -D WORK=${check}/images "-D" "FILES=${pairs}" -P ${CMAKE_CURRENT_LIST_DIR}/VzReleaseCheck.cmake)
set_tests_properties(release.artifact PROPERTIES LABELS release)
# One process for the whole suite: its cases are run one by one on the build.
add_test(NAME release.plugin_dll_test COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${check}/plugin_dll_test.exe
         WORKING_DIRECTORY ${check})
set_tests_properties(release.plugin_dll_test PROPERTIES LABELS "wine;display;release" TIMEOUT 300 ${VZ_WINE_SHARD_PROPERTIES})
