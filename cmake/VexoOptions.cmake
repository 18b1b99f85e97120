option(VEXO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VEXO_BUILD_TESTS "Build the tests, test-support programs and benchmarks" ON)
option(VEXO_TSAN "Build with ThreadSanitizer (a build of its own, without VEXO_SANITIZE)" OFF)
option(VEXO_FUZZ "Build the libFuzzer targets, and the libraries with coverage for them (clang only)" OFF)

if(VEXO_TSAN AND VEXO_SANITIZE)
  message(FATAL_ERROR "VEXO_TSAN and VEXO_SANITIZE exclude each other: use a build folder for each")
endif()
if(VEXO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VEXO_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# GCC 12's optimiser reports string copies it has inlined as overlapping (GCC bugs 105329 and
# 105651): false reports in the tests' string building, which an optimised build would print.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

if(VEXO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# What every test runs with. Under ThreadSanitizer also the suppressions of reports inside Qt's own frames
# (tests/tsan.supp): the system Qt is not instrumented, so TSAN cannot see its synchronisation.
set(VEXO_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  VEXO_BINARY_DIR=${CMAKE_BINARY_DIR})
if(VEXO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  list(APPEND VEXO_TEST_ENVIRONMENT
    TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1)
endif()

# The source tree's data/ folder, used as installation folder for runs from the build tree.
add_compile_definitions(VEXO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# vexo_add_gtest(NAME SOURCES... LIBS ...): one GoogleTest executable registered with CTest.
function(vexo_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The environment goes through `env`: gtest_discover_tests splits a multi-variable ENVIRONMENT
  # property into separate arguments, so only the first variable would reach the tests.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env ${VEXO_TEST_ENVIRONMENT})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# vexo_add_benchmark(NAME SOURCES... LIBS ...): a Google Benchmark executable, never run by CTest.
function(vexo_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
