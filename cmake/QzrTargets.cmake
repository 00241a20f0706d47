# qzr_library(NAME [SHARED] [DEPS dep...])
# One library per subsystem folder: every .cpp/.c below the folder is part of it, so adding a
# source file needs no build edit. Headers are included from the repository root
# ("framework/task.h").
function(qzr_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources)
    return()  # the folder's first code has not arrived yet
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
    # A tool's stamp (QzrDataRule) hashes the shared libraries with the tool.
    set_property(GLOBAL APPEND PROPERTY QZR_SHARED_LIBRARIES ${name})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(name IN_LIST QZR_UNCHECKED_DYNAMIC_TYPES)
    target_compile_options(${name} PRIVATE -fno-sanitize=vptr)
  endif()
endfunction()

# qzr_test(NAME DEPS dep... [SHARDS n])
# One GoogleTest program per test folder (tests/<folder>/*.cpp), run by CTest as one test, or as
# n tests that each run every n-th case (GoogleTest's shards), so that a long program's cases
# run side by side under `ctest -j`.
function(qzr_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The optimised tree runs the tests over libraries optimised as the game ships them; the test
  # code itself needs no more than -O1, which compiles in about half the time.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(test_${name} PRIVATE -O1)
  endif()
  # The test sources compile in batches of QZR_TEST_BATCH files, each batch one unit: the headers
  # they share are read and their templates made once a batch, not once a file. A batch is one
  # translation unit, so a file's file-scope names (its anonymous namespace) meet its neighbours':
  # a clash is a compile error; a source that cannot help it is marked SKIP_UNITY_BUILD_INCLUSION.
  if(QZR_TEST_BATCH GREATER 1)
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${QZR_TEST_BATCH})
  endif()
  set(environment "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1"
                  "UBSAN_OPTIONS=print_stacktrace=1")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(${name}_${shard} PROPERTIES ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}"
      COST ${ARG_SHARDS}0)  # the longest programs start first
  endforeach()
endfunction()

# qzr_bench(FOLDER DEPS dep...)
# One Google Benchmark program per bench folder (bench/<folder>/*.cpp).
function(qzr_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(bench_${name} ${sources})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
