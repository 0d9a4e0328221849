# The unit tests of the Windows build (scripts/test-windows.sh runs them under Wine): the test
# programs of tests/ that need no display, with the test files that are not about Linux alone.
# Left out here, and why:
#   storage: HostileFilesTest, TextFileTest, ListFilesTest, ListFormTest, SavingTest,
#     StateLockTest, UToolsTest: FIFOs, symbolic links, file modes, umask, fork, rlimit;
#   device, cli: they run the camera emulator in-process, which is built on Linux only
#     (cpp-httplib and zlib from Debian); scripts/test-windows.sh instead drives
#     kova-list-cli.exe against the Linux emulator.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
include(GoogleTest)
set(tests ${PROJECT_SOURCE_DIR}/tests)

add_executable(test_lists
    ${tests}/lists/AccessListModelTest.cpp
    ${tests}/lists/EntryFilterTest.cpp
    ${tests}/lists/EntryRulesTest.cpp
    ${tests}/lists/HeapSetupTest.cpp
    ${tests}/lists/ListCheckerTest.cpp
    ${tests}/lists/ListFilterModelTest.cpp
    ${tests}/lists/PackedTextTest.cpp)
target_link_libraries(test_lists PRIVATE kova_lists)
add_executable(test_storage
    ${tests}/storage/IniStoreTest.cpp
    ${tests}/storage/ParallelRunTest.cpp
    ${tests}/storage/RecordFormatTest.cpp
    ${tests}/storage/SettingsFileTest.cpp
    ${tests}/storage/TransferLogTest.cpp
    ${tests}/storage/UAESTest.cpp
    ${tests}/storage/UBase64Test.cpp
    ${tests}/storage/UCryptFileTest.cpp
    ${tests}/storage/WorkspaceTest.cpp)
target_link_libraries(test_storage PRIVATE kova_storage)
# As kova_test_area does; the programs are listed to ctest whole, since listing their cases
# would mean running them under Wine at build time.
foreach(t test_lists test_storage)
  target_include_directories(${t} PRIVATE ${tests} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main Qt6::Test Threads::Threads)
  target_compile_definitions(${t} PRIVATE KOVA_TEST_DATA_DIR="${tests}/data")
  add_test(NAME ${t} COMMAND ${t})
endforeach()
