# kova_library(<name> SOURCES <files>... [DEPS <targets>...])
# A static library of the listed sources of the calling folder; headers are included by folder,
# e.g. #include "lists/AccessListModel.h".
function(kova_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kova_test_area(<name> SOURCES <files>... [DEPS <targets>...]): one GoogleTest program per test
# folder; the sources are named relative to tests/.
function(kova_test_area name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Test Threads::Threads)
  # A folder with its own main.cpp (e.g. one that needs a QApplication) brings its own entry point.
  set(own_main FALSE)
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "/main\\.cpp$")
      set(own_main TRUE)
    endif()
  endforeach()
  if(NOT own_main)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE KOVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
