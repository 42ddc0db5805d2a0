# Test programs are built for a short build, not for shipping. Their own objects go without debug
# information and with light optimisation (-O1 rather than -O0, as some tests draw and compare
# images in loops of their own), the libraries they link keep the flags they ship with, and the
# tests compile in unity batches of eight files over one shared precompiled GoogleTest, GoogleMock
# and JSON header. A file whose own helpers (in its anonymous namespace) share a name with another
# file's of the target, or that opens a namespace with `using namespace`, compiles alone: in a
# batch, one file's helper could quietly answer another's call. Mark it beside its target with
# set_source_files_properties(x_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
# A Debug build keeps every test object fully debuggable.
set(QV_TEST_PRECOMPILED_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>)
function(qv_build_as_test_program target)
  target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1;-g0>")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # One precompiled header for every test program: the first one compiles it, the others reuse it,
  # which holds because they all compile with the same flags. Qt makes the studio's code (app/, the
  # only folder that sees it) position-independent as a library's, which that header does not fit.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/app(/|$)")
    return()
  endif()
  get_property(host GLOBAL PROPERTY QV_TEST_PCH_HOST)
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${QV_TEST_PRECOMPILED_HEADERS})
    set_property(GLOBAL PROPERTY QV_TEST_PCH_HOST ${target})
  endif()
endfunction()

# qv_add_tests(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [PROPERTIES key value ...])
# One GoogleTest executable per folder's tests/, discovered into ctest. PROPERTIES go on every
# discovered test (FIXTURES_REQUIRED for suites that need a tool a fixture installs).
# Tests run from the source tree's folder so fixtures can be found by relative path;
# QV_SOURCE_DIR and QV_BINARY_DIR are defined for code that wants absolute paths.
function(qv_add_tests)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  qv_build_as_test_program(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/fonts/fonts.conf" ${T_PROPERTIES})
endfunction()

# qv_add_benchmark(NAME name SOURCES a.cpp LIBS lib1): built with the tree, never run by ctest;
# its main (bench/bench_main.cpp) sets the process up as the command line does.
function(qv_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QV_BUILD_BENCH OR NOT TARGET qv_bench_main)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} qv_bench_main)
endfunction()

# qv_add_fuzzer(NAME name SOURCES a.cpp LIBS lib1): a libFuzzer target, only with -DQV_FUZZ=ON under clang.
function(qv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QV_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
endfunction()

# qv_add_npm_fixture(FIXTURE name DIR folder FILES js/package.json js/package-lock.json ...): copies the
# files (package.json and package-lock.json among them) into the build folder and adds the ctest
# fixture `name` that installs that lock file there with `npm ci` (cmake/npm_ci.cmake), once per
# lock file. Tests that use the packages require the fixture.
function(qv_add_npm_fixture)
  cmake_parse_arguments(N "" "FIXTURE;DIR" "FILES" ${ARGN})
  foreach(file IN LISTS N_FILES)
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${N_DIR}/${name} COPYONLY)
  endforeach()
  add_test(NAME ${N_FIXTURE}_install
    COMMAND ${CMAKE_COMMAND} -DNPM=${QV_NPM} -DNPM_DIR=${N_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/npm_ci.cmake)
  set_tests_properties(${N_FIXTURE}_install PROPERTIES FIXTURES_SETUP ${N_FIXTURE})
endfunction()

# qv_soname_of(<var> <libraries> <name>): the file name the dynamic loader finds lib<name> by (its
# SONAME), for code that opens that library on demand instead of linking it. <libraries> is a
# pkg-config module's list of library files (<prefix>_LINK_LIBRARIES).
function(qv_soname_of var libraries name)
  list(FILTER libraries INCLUDE REGEX "/lib${name}\\.so$")
  if(NOT libraries)
    message(FATAL_ERROR "No lib${name}.so among the libraries found for it")
  endif()
  list(GET libraries 0 library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "Could not read the SONAME of ${library}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
