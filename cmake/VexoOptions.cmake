option(VEXO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VEXO_BUILD_TESTS "Build the tests, test-support programs and benchmarks" ON)
option(VEXO_TSAN "Build with ThreadSanitizer (a build of its own, without VEXO_SANITIZE)" OFF)
option(VEXO_FUZZ "Build the libFuzzer targets, and the libraries with coverage for them (clang only)" OFF)
# The tree builds without a warning; CI (scripts/test.sh with CI=true) keeps it so.
option(VEXO_WERROR "Treat every compiler warning as an error" OFF)
# A benchmark measures an optimised build (scripts/bench.sh); a sanitizer build makes them only when named.
if(VEXO_SANITIZE OR VEXO_TSAN)
  set(vexo_benchmarks_default OFF)
else()
  set(vexo_benchmarks_default ON)
endif()
option(VEXO_BUILD_BENCHMARKS "Build the benchmarks with everything else (else only when named as target)"
  ${vexo_benchmarks_default})

if(VEXO_TSAN AND VEXO_SANITIZE)
  message(FATAL_ERROR "VEXO_TSAN and VEXO_SANITIZE exclude each other: use a build folder for each")
endif()
if(VEXO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VEXO_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra $<$<BOOL:${VEXO_WERROR}>:-Werror>)

# The test configuration (Debug with VEXO_SANITIZE) is optimised at -O1 by default: the simulator's long
# comparisons run several times faster than at -O0, and with the frame pointers kept the reports' stacks stay
# whole. Its debug information is the line tables (-g1): the reports name function, file and line, and the
# build costs no more than the unoptimised one with full debug information. An empty value gives -O0 with
# full debug information (for a debugger session).
set(VEXO_SANITIZE_OPTIMIZE "-O1 -g1" CACHE STRING "Optimisation and debug level of the Debug build with VEXO_SANITIZE")
separate_arguments(vexo_sanitize_optimize UNIX_COMMAND "${VEXO_SANITIZE_OPTIMIZE}")
set(vexo_optimised $<NOT:$<CONFIG:Debug>>)
if(VEXO_SANITIZE AND VEXO_SANITIZE_OPTIMIZE)
  set(vexo_optimised 1)
endif()

# GCC 12's optimiser reports string copies it has inlined as overlapping (GCC bugs 105329 and
# 105651): false reports in the tests' string building, which an optimised build would print.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<${vexo_optimised}:-Wno-restrict>)
endif()

if(VEXO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    "$<$<CONFIG:Debug>:${vexo_sanitize_optimize}>")
  add_link_options(-fsanitize=address,undefined)
endif()

# The step's units (target vexo_step, app/CMakeLists.txt), which compile the simulator step's code of each
# opcode: with all of UBSan each took eight times as long to compile (minutes on CI). They keep ASan and UBSan's arithmetic checks (shifts, overflow, division, unreachable code); left out
# are UBSan's pointer, bounds, alignment and value checks, whose faults ASan mostly reports too.
set(VEXO_STEP_SANITIZE_OPTIONS
  "$<$<BOOL:${VEXO_SANITIZE}>:-fno-sanitize=bounds,alignment,object-size,null,return,bool,enum,vptr,pointer-overflow,builtin,nonnull-attribute,returns-nonnull-attribute>")

# What every test runs with. Under ThreadSanitizer also the suppressions of tests/tsan.supp (reports from
# Qt's, GLib's and libxcb's own code and Qt's queued calls; the file says which): the system Qt is not
# instrumented, so TSAN cannot see its synchronisation.
set(VEXO_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen VEXO_SOURCE_DIR=${CMAKE_SOURCE_DIR}
  VEXO_BINARY_DIR=${CMAKE_BINARY_DIR})
if(VEXO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # die_after_fork=0: Qt starts a child process (the desktop opener) with vfork, which this TSAN takes for
  # a fork of the whole process and then ends the process at its next new thread.
  list(APPEND VEXO_TEST_ENVIRONMENT
    TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:second_deadlock_stack=1:die_after_fork=0)
endif()

# The source tree's data/ folder, used as installation folder for runs from the build tree.
add_compile_definitions(VEXO_SOURCE_DATA_DIR="${CMAKE_SOURCE_DIR}/data")

# The test tiers. Every test carries its executable's label: unit (logic in-process), gui (Qt views offscreen),
# differential (against s51, simrun or the every-step form) or program (runs a built command), and a time
# limit that fails a hung test by name. The tests whose randomized or exhaustive amount grows with VEXO_SOAK
# are registered a second time as soak.<test>, with VEXO_SOAK=1 and the label soak: `ctest -LE soak` is the
# default run (scripts/test.sh), `ctest -L soak` the long one.
set(VEXO_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before it counts as hung")
set(VEXO_SOAK_TIMEOUT 3600 CACHE STRING "Seconds a soak test may run before it counts as hung")
# The desktops the window tests run on: the window managers users run (openbox, icewm with its task bar),
# each at the scales a desktop sets (1, 1.25, 1.5; icewm also 2), and fluxbox (with its tool bar), which
# stretches a scaled window over the screen unless told its size.
set(VEXO_TEST_DESKTOPS 1280x720@96 1280x720@120 1280x720@144 1280x720@96:icewm 1280x720@120:icewm
  1280x720@144:icewm 1280x720@192:icewm 1280x720@120:fluxbox 1280x720@144:fluxbox)

# vexo_add_gtest(NAME SOURCES... LIBS ... [LABEL label] [TIMEOUT seconds] [SOAK gtest-filter]
#                [ONE_PROCESS gtest-filter...] [DESKTOPS WIDTHxHEIGHT@DPI[:MANAGER]...]):
# one GoogleTest executable registered with CTest (label unit and VEXO_TEST_TIMEOUT unless given). SOAK
# names its tests that draw more under VEXO_SOAK. Each ONE_PROCESS filter (a table of many short cases) runs
# as one CTest test, named by the filter without its trailing ".*": one process start-up instead of one per
# case, which in the sanitizer build costs far more than such a case itself. DESKTOPS: the executable's
# tests run on desktops of their own (tests/support/desktop/desktop.h), all of them in one process per
# desktop named (one X server and window manager each), as the CTest test NAME@DESKTOP.
function(vexo_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;SOAK" "SOURCES;LIBS;ONE_PROCESS;DESKTOPS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${VEXO_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VEXO_TEST_BINARIES ${name}) # cmake/VexoTestBinaries.cmake
  # An executable's test files are compiled as one unit: GoogleTest's and Qt's headers are parsed, and their
  # templates compiled, once per executable instead of once per file (most of the build's time). So a file's
  # own names must differ from the other files': a file whose file-local names (a chip's registers, helpers)
  # another file also uses keeps them in a namespace named after the file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
  # GCC takes the source files that the unity file includes as headers, and so warns of a test derived from
  # a fixture in its file's anonymous namespace: in a source file of its own the usual way.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test helpers are included from the repository root: "tests/support/soak.h".
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The environment goes through `env`: gtest_discover_tests splits a multi-variable ENVIRONMENT
  # property into separate arguments, so only the first variable would reach the tests.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env ${VEXO_TEST_ENVIRONMENT})
  set(apart)
  if(T_ONE_PROCESS)
    list(JOIN T_ONE_PROCESS ":" joined)
    set(apart TEST_FILTER -${joined})
  endif()
  foreach(desktop ${T_DESKTOPS})
    add_test(NAME ${name}@${desktop}
      COMMAND /usr/bin/env ${VEXO_TEST_ENVIRONMENT} VEXO_TEST_DESKTOP=${desktop} $<TARGET_FILE:${name}>
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}@${desktop} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  endforeach()
  if(T_DESKTOPS)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${apart} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  foreach(filter ${T_ONE_PROCESS})
    string(REGEX REPLACE "\\.\\*$" "" test ${filter})
    add_test(NAME ${test} COMMAND /usr/bin/env ${VEXO_TEST_ENVIRONMENT} $<TARGET_FILE:${name}> --gtest_filter=${filter}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  endforeach()
  if(T_SOAK)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX soak. TEST_FILTER ${T_SOAK}
      PROPERTIES LABELS soak TIMEOUT ${VEXO_SOAK_TIMEOUT} ENVIRONMENT VEXO_SOAK=1)
  endif()
endfunction()

# vexo_add_benchmark(NAME SOURCES... LIBS ...): a Google Benchmark executable, never run by CTest.
function(vexo_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(VEXO_BUILD_BENCHMARKS)
    add_executable(${name} ${B_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  endif()
  set_property(GLOBAL APPEND PROPERTY VEXO_TEST_BINARIES ${name}) # cmake/VexoTestBinaries.cmake
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
