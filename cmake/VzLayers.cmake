# The layers and what each may use: the one table of the rule. The `layers`
# test (cmake/VzLayerCheck.cmake) holds every #include "..." of the tree and
# the README's Layout to it; the configure step holds each layer's target
# links to it (vz_check_layer_links).
#
#   vz_layer(NAME DOC text FILES path... [TARGETS target...] [USES layer...]
#            [PENDING layer...] [PORTABLE])
#
# A file belongs to the layer with the longest path that holds it: a path
# ending in "/" holds everything below that folder; "*" stands for any part
# of one name. A layer may use its own files, those of the layers it names in
# USES, and what those may use in turn. PORTABLE layers include no system
# header (only the C++ library's, named without ".h") and hold no #if.
# PENDING names a use the check reports but lets pass until the work that
# removes it lands.

include(${CMAKE_CURRENT_LIST_DIR}/VzLayerRules.cmake)

# --- Product: the portable core ----------------------------------------------
vz_layer(framework PORTABLE TARGETS vzframework FILES framework/
  DOC "text, conversions, variants, automation objects, the component and control models, forms, the user-interface services and their headless stand-in")
vz_layer(os PORTABLE TARGETS vzos FILES platform/ USES framework
  DOC "the operating system cut at task level (`os.h`), with the text files and folder levels once for both platforms (`files.cpp`) over the byte I/O and code page each gives (`file_io.h`)")
vz_layer(remote PORTABLE TARGETS vzremote FILES remote/ USES framework identity
  DOC "the voucher service's contract: its methods, request layouts and the call")
vz_layer(host PORTABLE TARGETS vzhost FILES host/ USES framework
  DOC "what the plug-in uses of the host's packages: base process form, start globals, connection and its activator, dataset, date picker")
vz_layer(diagnostics PORTABLE TARGETS vzdiagnostics FILES diagnostics/ USES os
  DOC "the developer log, the work folder, the stamps")
vz_layer(identity PORTABLE FILES remote/ServerIdentity.h
  DOC "the servers' fixed identity")
vz_layer(datamodule PORTABLE TARGETS vzdatamodule FILES entry/datamodule/ USES host diagnostics
  DOC "the data module: the placeholder dataset and the developer log")
vz_layer(screen PORTABLE TARGETS vzscreen FILES screen/ USES datamodule remote os
  DOC "the voucher screen: controls, checks, the Accept handler")
vz_layer(startup PORTABLE TARGETS vzstartup FILES entry/startup/ USES screen
  DOC "start, resize and stop, and the extra-parameter parser")

# --- Product: the platform's edge --------------------------------------------
vz_layer(os-posix TARGETS vzos FILES platform/posix/ USES os
  DOC "the OS natively (tests' hooks in `testing.h`)")
vz_layer(os-win32 TARGETS vzos FILES platform/win32/ USES os
  DOC "the OS on Windows, with the resource owners (`owners.h`), wide-string helpers (`wide.h`) and, for the tools and tests, starting a process and waiting for it (`process.h`)")
vz_layer(com-owners TARGETS vzcomowners FILES platform/win32/com_owners.h USES os-win32
  DOC "owners of BSTR, VARIANT, SAFEARRAY and interface pointers")
vz_layer(com TARGETS vzcom FILES remote/win32/ USES remote com-owners
  DOC "automation objects over COM: activation, the protected proxy, the worker thread, the late answers")
vz_layer(ui TARGETS vzui FILES peers/win32/ USES com-owners
  DOC "the native controls that mirror the control models, and the user interface the plug-in puts in place (`ui_win32.h`): its boxes, the wait for a server (`server_wait.h`), the mailbox")
vz_layer(product TARGETS VUzEdida FILES entry/win32/ USES startup ui com
  DOC "`VUzEdida.odql`: the exports, and the composition root that puts the platform in place (`wiring.cpp`)")

# --- Tests, benchmarks and tools ---------------------------------------------
vz_layer(test-support FILES testing/
  DOC "for every Windows test: the mark of a check that Wine fails where Windows passes (`wine_marks.h`), and an end that waits for the threads a program started to have started (`started_threads.cpp`)")
vz_layer(framework-tests TARGETS framework_test FILES framework/tests/ USES framework
  DOC "the framework's tests")
vz_layer(os-tests TARGETS platform_test FILES platform/tests/ USES os
  DOC "the OS layer's tests")
vz_layer(diagnostics-tests TARGETS diagnostics_test diagnostics_native_test diagnostics_win32_test diagnostics_bench
  FILES diagnostics/tests/ diagnostics/bench/ USES startup os-posix os-win32 test-support
  DOC "the developer log's tests and benchmark, a log viewer per platform")
vz_layer(startup-tests TARGETS entry_test separar_fuzz separar_fuzz_run separar_bench
  FILES entry/startup/tests/ entry/startup/bench/ entry/startup/fuzz/ USES startup diagnostics-tests
  DOC "the start-up's and the parser's tests, benchmark and fuzz target")
vz_layer(product-tests TARGETS plugin_dll_test exports_inproc_test FILES entry/win32/tests/ USES product startup-tests
  DOC "the exports called as a host calls them")
vz_layer(screen-driver PORTABLE FILES tools/demohost/screen_driver.h
  DOC "what a person does and reads on the screen, by component name: the interface both faces of the screen's suites drive")
vz_layer(screen-tests TARGETS screen_test bench_aceptar FILES screen/tests/ screen/bench/ USES startup screen-driver
  DOC "the screen's suites written once for both faces, the headless face, the Accept benchmark")
vz_layer(com-tests TARGETS remote_com_test remote_modal_wait_test remote_com_bench
  FILES remote/win32/tests/ remote/win32/bench/ USES com host identity vouchersrv-book ui test-support
  DOC "COM against the reference server, the wait through the Windows user interface, their benchmark")
vz_layer(demohost TARGETS demohost demohost_driver FILES tools/demohost/ USES screen-driver os-win32
  DOC "the demo host: a task window that loads the plug-in, its scripted session, the screen driver over the real window")
vz_layer(ui-tests TARGETS peers_test screen_win32_test screen_win32_face_test peers_bench heap_bench
  FILES peers/win32/tests/ peers/win32/bench/ USES ui host identity com screen-tests demohost test-support
  DOC "the peers on test forms, the real plug-in's screen, the screen's suites on the Win32 face, their benchmarks")
vz_layer(demohost-tests TARGETS e2e_test e2e_after_kill_test e2e_wait_test e2e_unknown_test e2e_unknown_after_test user_test
  FILES tools/demohost/tests/ USES demohost ui-tests com-tests com
  DOC "end-to-end and user tests through the demo host's window")
vz_layer(vouchersrv-book PORTABLE TARGETS vouchersrv_book FILES tools/vouchersrv/
  DOC "the reference server's book: its own reading of the contract and of texts, its requests' checks, its journal of checked records and the journal's floor")
vz_layer(vouchersrv TARGETS vouchersrv FILES tools/vouchersrv/win32/ USES vouchersrv-book identity
  DOC "the reference voucher server, a local COM server, with its own owners of handles, BSTRs, arrays and interfaces")
vz_layer(vouchersrv-tests TARGETS vouchersrv_book_test vouchersrv_server_test vsclient vouchersrv_bench
  FILES tools/vouchersrv/tests/ tools/vouchersrv/bench/ USES vouchersrv com-tests
  DOC "the book over every cut and changed byte, the server's table against the plug-in's, the server's process, its kill bursts, its start against the journal's size")
