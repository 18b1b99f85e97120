option(VEXO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VEXO_BUILD_TESTS "Build the tests, test-support programs and benchmarks" ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra)

if(VEXO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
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
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env QT_QPA_PLATFORM=offscreen
    VEXO_SOURCE_DIR=${CMAKE_SOURCE_DIR} VEXO_BINARY_DIR=${CMAKE_BINARY_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# vexo_add_benchmark(NAME SOURCES... LIBS ...): a Google Benchmark executable, never run by CTest.
function(vexo_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
