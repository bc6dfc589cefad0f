# Helpers shared by every area's CMakeLists.txt.

# qirvo_sources(<out-var> <dir>...): the .cc files below the folders, without
# unit tests and without test-only helpers (*_test_util.cc, *_testhelper.cc).
function(qirvo_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cc")
    list(FILTER found EXCLUDE REGEX "_unittest\\.cc$")
    list(FILTER found EXCLUDE REGEX "_test_util\\.cc$")
    list(FILTER found EXCLUDE REGEX "_testhelper\\.cc$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qirvo_test_sources(<out-var> <dir>...): the *_unittest.cc and *_test_util.cc
# files below the folders.
function(qirvo_test_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*_unittest.cc"
         "${dir}/*_test_util.cc")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qirvo_add_test(<name> SOURCES ... LIBS ...): one gtest binary, registered
# with CTest test by test.
function(qirvo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QIRVO_BUILD_TESTS OR NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock
                        GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    QIRVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QIRVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 120)
endfunction()
