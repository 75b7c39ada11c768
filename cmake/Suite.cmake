# Shared compile settings for every target of the suite.
add_library(suite_options INTERFACE)
# -Wshadow for every target but those that set SUITE_NO_SHADOW (see below).
target_compile_options(suite_options INTERFACE -Wall -Wextra -Wpedantic
                       $<$<NOT:$<BOOL:$<TARGET_PROPERTY:SUITE_NO_SHADOW>>>:-Wshadow>)
# Off by default: a newer compiler's new warning must not stop a user's build.
if(SUITE_WERROR)
  target_compile_options(suite_options INTERFACE -Werror)
endif()
if(SUITE_SANITIZE)
  target_compile_options(suite_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(suite_options INTERFACE -fsanitize=address,undefined)
endif()
if(SUITE_TSAN)
  target_compile_options(suite_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(suite_options INTERFACE -fsanitize=thread)
endif()

# The folder the installed programs live in; a program started from there
# keeps its workspace in the user's data folder instead of beside itself.
set(SUITE_INSTALL_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
set(SUITE_INSTALL_DATADIR "${CMAKE_INSTALL_FULL_DATADIR}")

# How every test program is compiled. Most of the suite's build time goes
# into the test programs, and most of theirs into GoogleTest's and Qt's
# templates, instantiated again in every file: a test program is built as a
# few translation units of several files each, without optimisation, with
# line tables only (enough for a failing assertion's or a sanitizer's
# backtrace). The code under test keeps the build type's flags.
function(suite_test_program name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE -O0 -g1)
endfunction()

# suite_add_gtest(name SOURCES ... LIBS ...). Each discovered test carries
# its executable's name as a label, so a run can pick whole groups.
function(suite_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_test_program(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock suite_options)
  # INSTANTIATE_TEST_SUITE_P calls its own parameter "info", the name every
  # case-name generator gives its parameter too: that shadowing is the
  # macro's, not ours.
  set_target_properties(${name} PROPERTIES SUITE_NO_SHADOW ON)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Whatever a test remembers stays in the build tree, never in the user's
  # own state folder; tests that remember on purpose use a folder of their
  # own.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "SUITE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${CMAKE_BINARY_DIR}/test-state/${name}"
    LABELS ${name})
endfunction()

# suite_add_layer(name SOURCES ... [DEPENDS ...] [QT]): the static library of
# one layer, built from its folder, with the folder's tests/ when tests are
# built. DEPENDS are public: a layer's headers name the layers below it. QT
# runs moc on the layer's windows.
function(suite_add_layer name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE suite_options)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(SUITE_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endfunction()

# suite_add_qtest(name SOURCES ... LIBS ...): a window test with Qt Test, run
# on the offscreen platform.
function(suite_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  suite_test_program(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test suite_options)
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state/${name}" TIMEOUT 120)
endfunction()

# suite_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target with
# SUITE_FUZZ and clang. Without it, and with the tests on, the same entry
# point is built with a small replay main, and each seed corpus of the
# fuzzer (marlith/fuzz/corpus/<name>, busflash/fuzz/corpus/<name>, where
# findings are kept as regression inputs too) replays as an ordinary test.
function(suite_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(SUITE_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    return()
  endif()
  if(NOT SUITE_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/common/testing/fuzz_replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS} suite_options)
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(found OFF)
  foreach(program marlith busflash)
    set(corpus ${PROJECT_SOURCE_DIR}/${program}/fuzz/corpus/${name})
    if(IS_DIRECTORY ${corpus})
      add_test(NAME ${name}_corpus_${program} COMMAND ${name}_replay ${corpus})
      set_tests_properties(${name}_corpus_${program} PROPERTIES LABELS fuzz_corpus TIMEOUT 300)
      set(found ON)
    endif()
  endforeach()
  if(NOT found)
    message(WARNING "${name} has no seed corpus to replay")
  endif()
endfunction()

# suite_draw_pictures(target TOOL name SOURCE file FOLDER dir OUTPUTS ...
# COMMENT text): a small Qt program that draws the suite's pictures into
# FOLDER at build time; `target` stands for the drawn files.
function(suite_draw_pictures target)
  cmake_parse_arguments(ARG "" "TOOL;SOURCE;FOLDER;COMMENT" "OUTPUTS" ${ARGN})
  add_executable(${ARG_TOOL} ${ARG_SOURCE})
  target_link_libraries(${ARG_TOOL} PRIVATE Qt6::Gui suite_options)
  set_target_properties(${ARG_TOOL} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(OUTPUT ${ARG_OUTPUTS}
    COMMAND ${ARG_TOOL} ${ARG_FOLDER}
    DEPENDS ${ARG_TOOL}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUTS})
endfunction()

# suite_add_kernel_test(name SCENARIO file [ARGS ...]): a test that boots a
# real Linux kernel (user-mode Linux) and runs the bash SCENARIO in it as
# root (busflash/testing/kernel/run-in-kernel.sh). Labelled "kernel";
# skipped with one line where that kernel cannot run. Not in the sanitizer
# builds: AddressSanitizer cannot lay out its shadow memory in the user-mode
# kernel's processes, and the programs are the same ones.
function(suite_add_kernel_test name)
  cmake_parse_arguments(ARG "" "SCENARIO" "ARGS" ${ARGN})
  if(SUITE_SANITIZE OR SUITE_TSAN)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/busflash/testing/kernel/run-in-kernel.sh
            ${CMAKE_BINARY_DIR}/kernel-tests/${name} ${ARG_SCENARIO} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS kernel SKIP_RETURN_CODE 77 TIMEOUT 400)
endfunction()
