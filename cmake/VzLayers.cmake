# The layers and what each may use: the one table of the rule. The `layers`
# test (cmake/VzLayerCheck.cmake) holds every #include "..." of the tree and
# the README's code map to it; the configure step holds each layer's target
# links to it (vz_check_layer_links).
#
#   vz_layer(FOLDER DOC text [PORTABLE] [TARGETS target...] [USES use...]
#            [TESTS use...] [TEST_TARGETS target...] [PENDING use...])
#
# Each row is a folder, and holds the files below it that no row of a deeper
# folder holds. A layer may use its own files, what it names in USES, and
# what those may use in turn. A use names a row by its folder, or one file of
# a row (`remote/server_identity.h`): that file alone, not what its row uses.
# The tests/, bench/ and fuzz/ folders below a row's folder are the row's
# tests: they may use the row, what it names in TESTS, and what those may
# use in turn; TEST_TARGETS are built from them. No layer may use another
# row's tests: test code that several rows share sits in testkit/.
# PORTABLE rows include no system header (only the C++ library's, named
# without ".h") and hold no #if; their tests may. PENDING names a use the
# check reports but lets pass until the work that removes it lands.

include(${CMAKE_CURRENT_LIST_DIR}/VzLayerRules.cmake)

# --- Product: the portable core ----------------------------------------------
vz_layer(framework PORTABLE TARGETS vzframework TEST_TARGETS framework_test
  DOC "text, conversions, variants, automation objects, the component and control models, forms, the user-interface services and their headless stand-in")
vz_layer(platform PORTABLE TARGETS vzos USES framework TEST_TARGETS platform_test
  DOC "the operating system cut at task level (`os.h`), with the text files and folder levels once for both platforms (`files.cpp`) over the byte I/O and code page each gives (`file_io.h`)")
vz_layer(remote PORTABLE TARGETS vzremote USES framework
  DOC "the voucher service's contract: its methods, the call with what it reads back, the late answer, and the servers' fixed identity (`server_identity.h`)")
vz_layer(host PORTABLE TARGETS vzhost USES framework
  DOC "what the plug-in uses of the host's packages: base process form, start globals, connection and its activator, dataset, date picker")
vz_layer(diagnostics PORTABLE TARGETS vzdiagnostics USES platform
  TESTS entry/startup platform/posix platform/win32 testkit
  TEST_TARGETS diagnostics_test diagnostics_native_test diagnostics_win32_test diagnostics_bench
  DOC "the developer log, the work folder, the stamps")
vz_layer(entry/datamodule PORTABLE TARGETS vzdatamodule USES host diagnostics
  DOC "the data module: the placeholder dataset and the developer log")
vz_layer(screen PORTABLE TARGETS vzscreen USES entry/datamodule remote platform
  TESTS entry/startup testkit testkit/win32 TEST_TARGETS screen_test screen_win32_face_test accept_bench doubts_bench
  DOC "the voucher screen: its layout (`UNmWsinc`), one row a request kind (`request_kinds.cpp`: fields, checks, texts, what is read back, the voucher's key), the one Accept driver (`accept.cpp`), the record of doubts (`doubts.cpp`)")
vz_layer(entry/startup PORTABLE TARGETS vzstartup USES screen
  TESTS testkit TEST_TARGETS entry_test parameter_parser_fuzz parameter_parser_fuzz_run parameter_parser_bench
  DOC "start, resize and stop, and the extra-parameter parser")

# --- Product: the platform's edge --------------------------------------------
vz_layer(platform/posix TARGETS vzos USES platform
  DOC "the OS natively (tests' hooks in `testing.h`)")
vz_layer(platform/win32 TARGETS vzos vzcomowners USES platform
  DOC "the OS on Windows, with the owners of its resources (`owners.h`) and of COM's (`com_owners.h`: BSTR, VARIANT, SAFEARRAY, interface pointers, the apartment), wide-string helpers (`wide.h`) and, for the tools and tests, starting a process and waiting for it (`process.h`)")
vz_layer(remote/win32 TARGETS vzcom USES platform/win32
  TESTS host testkit/win32 TEST_TARGETS remote_com_test remote_modal_wait_test remote_com_bench
  DOC "automation objects over COM: activation, the protected proxy, the worker thread, the late answers")
vz_layer(peers/win32 TARGETS vzui USES platform/win32
  TESTS host testkit/win32 TEST_TARGETS peers_test screen_win32_test peers_bench heap_bench
  DOC "the native controls that mirror the control models, and the user interface the plug-in puts in place (`ui_win32.h`): its boxes, the wait for a server (`server_wait.h`), the mailbox")
vz_layer(entry/win32 TARGETS VUzEdida USES entry/startup peers/win32 remote/win32
  TESTS testkit TEST_TARGETS plugin_dll_test exports_inproc_test
  DOC "`VUzEdida.odql`: the exports, and the composition root that puts the platform in place (`wiring.cpp`)")

# --- Test support and tools ----------------------------------------------------
vz_layer(testkit USES entry/startup tools/demohost
  DOC "test code that more than one layer's tests share: a scratch folder and a fixed clock (`scratch.h`), the recording voucher server (`recording_server.h`), the screen's faces (`face.h`) and the headless one")
vz_layer(testkit/win32 USES testkit tools/demohost/win32 tools/vouchersrv remote/win32 peers/win32
  DOC "the same for Windows: the mark of a check that Wine fails where Windows passes (`wine_marks.h`), the end that waits for the threads a program started (`started_threads.cpp`), the reference server's fixture (`com_fixture.h`), key presses as a person makes them (`keyboard.h`), the plug-in loaded as a host does (`plugin_host.h`) and a host's DPI (`host_dpi.h`), the Win32 face")
vz_layer(tools/demohost PORTABLE
  DOC "the screen driver (`screen_driver.h`): what a person does and reads on the screen, by component name, which the demo host and both faces of the screen's suites drive")
vz_layer(tools/demohost/win32 TARGETS demohost demohost_driver USES tools/demohost platform/win32
  TESTS testkit/win32 TEST_TARGETS e2e_test e2e_after_kill_test e2e_wait_test e2e_unknown_test e2e_unknown_after_test user_test
  DOC "the demo host: a task window that loads the plug-in, its scripted session, the screen driver over the real window")
vz_layer(tools/vouchersrv PORTABLE TARGETS vouchersrv_book
  TESTS remote screen testkit/win32
  TEST_TARGETS vouchersrv_book_test vouchersrv_server_test vsclient vouchersrv_bench
  DOC "the reference server's book: its own reading of the contract and of texts, its requests' checks, its journal of checked records and the journal's floor")
vz_layer(tools/vouchersrv/win32 TARGETS vouchersrv USES tools/vouchersrv remote/server_identity.h
  DOC "the reference voucher server, a local COM server, with its own owners of handles, BSTRs, arrays and interfaces")
