# The unit tests of the Windows build (scripts/test-windows.sh runs them under Wine): the test
# programs of tests/ that need no display, with the test files that are not about Linux alone.
# Left out here, and why:
#   storage: HostileFilesTest, TextFileTest, ListFilesTest, ListFormTest, SavingTest,
#     StateLockTest, UToolsTest: FIFOs, symbolic links, file modes, umask, fork, rlimit;
#   device: DeviceEmulatorTest (reads the process's sockets from /proc), DeviceTlsTest (the
#     test camera speaks no https here: cpp-httplib is built without OpenSSL for Windows);
#   cli: CliTlsTest (the same), CliDeclarationsTest (tries the bash completion in bash, made by
#     running a program at build time).
# Single cases that need FIFOs, symbolic links, file modes or https skip themselves on Windows;
# StateFolderWinTest checks Windows' own form of the owner-only rule (the folder's access list).
# The device and command-line tests run the camera emulator in-process on 127.0.0.1, as on Linux:
# cpp-httplib from Debian's source (package-windows.sh --prepare) and Debian's MinGW zlib.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)
set(tests ${PROJECT_SOURCE_DIR}/tests)
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/device-emulator ${PROJECT_BINARY_DIR}/tools/device-emulator)
# As in tests/CMakeLists.txt: these define helpers of the same name as another file of their
# program, so they compile alone in a batched build.
set_source_files_properties(
    ${tests}/device/DeviceFormatTest.cpp
    ${tests}/device/DeviceRedirectTest.cpp
    ${tests}/device/FailureReasonTest.cpp
    ${tests}/lists/ListFilterModelTest.cpp
    ${tests}/lists/PackedTextTest.cpp
    ${tests}/lists/SyncChangesTest.cpp
    ${tests}/storage/ChangeJournalTest.cpp
    ${tests}/storage/RecordFormatTest.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

add_executable(test_lists
    ${tests}/lists/AccessListModelTest.cpp
    ${tests}/lists/EntryFilterTest.cpp
    ${tests}/lists/EntryRulesTest.cpp
    ${tests}/lists/GroupCheckerTest.cpp
    ${tests}/lists/HeapSetupTest.cpp
    ${tests}/lists/HostNameRuleTest.cpp
    ${tests}/lists/MergedListsTest.cpp
    ${tests}/lists/ListCheckerTest.cpp
    ${tests}/lists/ListFilterModelTest.cpp
    ${tests}/lists/PackedTextTest.cpp
    ${tests}/lists/SyncChangesTest.cpp)
target_link_libraries(test_lists PRIVATE kova_lists)
add_executable(test_storage
    ${tests}/storage/ChangeJournalTest.cpp
    ${tests}/storage/DeviceResultsTest.cpp
    ${tests}/storage/GroupsStorageTest.cpp
    ${tests}/storage/ImportColumnsTest.cpp
    ${tests}/storage/ImportReaderTest.cpp
    ${tests}/storage/IniStoreTest.cpp
    ${tests}/storage/ParallelRunTest.cpp
    ${tests}/storage/RecordFormatTest.cpp
    ${tests}/storage/SettingsFileTest.cpp
    ${tests}/storage/StateFolderWinTest.cpp
    ${tests}/storage/TransferLogTest.cpp
    ${tests}/storage/UAESTest.cpp
    ${tests}/storage/UBase64Test.cpp
    ${tests}/storage/UCryptFileTest.cpp
    ${tests}/storage/WorkspaceTest.cpp)
target_link_libraries(test_storage PRIVATE kova_storage)
add_executable(test_device
    ${tests}/device/CameraAuditTest.cpp
    ${tests}/device/CameraBackupTest.cpp
    ${tests}/device/CameraCopiesTest.cpp
    ${tests}/device/DataActivityTest.cpp
    ${tests}/device/DeviceFormatTest.cpp
    ${tests}/device/DeviceRedirectTest.cpp
    ${tests}/device/DeviceTransferCheckTest.cpp
    ${tests}/device/DeviceTransferTest.cpp
    ${tests}/device/DeviceWireTest.cpp
    ${tests}/device/HostileDeviceTest.cpp
    ${tests}/device/HttpClientTest.cpp
    ${tests}/device/FailureReasonTest.cpp
    ${tests}/device/GroupSendTest.cpp
    ${tests}/device/ListDiffTest.cpp
    ${tests}/device/PartialSendTest.cpp)
target_link_libraries(test_device PRIVATE kova_device kova_emulator GTest::gtest_main)
add_executable(test_cli
    ${tests}/cli/CliAuditTest.cpp
    ${tests}/cli/CliDeviceResultsTest.cpp
    ${tests}/cli/CliDevicesTest.cpp
    ${tests}/cli/CliFilesTest.cpp
    ${tests}/cli/CliGroupsTest.cpp
    ${tests}/cli/CliHistoryTest.cpp
    ${tests}/cli/CliHostileTest.cpp
    ${tests}/cli/CliFleetTest.cpp
    ${tests}/cli/CliListsTest.cpp
    ${tests}/cli/CliLockTest.cpp
    ${tests}/cli/CliSafetyTest.cpp
    ${tests}/cli/CliSyncTest.cpp
    ${tests}/cli/CliTransferTest.cpp
    ${tests}/cli/main.cpp)
target_link_libraries(test_cli PRIVATE kova_cli kova_storage kova_device kova_emulator)
# The tests start the real kova-list-cli.exe (a Windows path under Wine: drive Z: is /).
target_compile_definitions(test_cli PRIVATE KOVA_CLI_PATH="$<TARGET_FILE:kova-list-cli>")
add_dependencies(test_cli kova-list-cli)
target_link_libraries(test_lists PRIVATE GTest::gtest_main)
target_link_libraries(test_storage PRIVATE GTest::gtest_main)
# As kova_test_area does; the programs are listed to ctest whole, since listing their cases
# would mean running them under Wine at build time.
foreach(t test_lists test_storage test_device test_cli)
  target_include_directories(${t} PRIVATE ${tests} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock Qt6::Test Threads::Threads)
  target_compile_definitions(${t} PRIVATE KOVA_TEST_DATA_DIR="${tests}/data")
  add_test(NAME ${t} COMMAND ${t})
endforeach()
