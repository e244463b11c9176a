# Each room of the source tree is one library whose sources are every .cpp below its folder, so a new
# file is picked up without editing a CMakeLists. Includes are written from the project root:
#   #include "VornCore/layout/DwindleTree.h"
function(vorn_room_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    vorn_unity_later(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# Compile settings of test code. Test bodies are long runs of literal tables and JSON initialiser
# lists that -O2 spends most of a test file's compile time on, for code that runs once; -O1 builds
# them in about two thirds of the time. The code under test keeps the build's own level.
function(vorn_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
endfunction()

# One GoogleTest executable per room: every .cpp below tests/<room>.
function(vorn_room_tests name dir)
  if(NOT VORN_TESTS)  # a fuzzing build reads tests/ for its fuzz targets only
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # Each room's test program is labelled with its room ("e2e", "vorn", …) for a selection such as
  # ctest -L e2e.
  string(REGEX REPLACE "_tests$" "" label ${name})
  # tests/support/TestMain.cpp gives every test program its private home first; its own tests are
  # named after the program, so that the names stay unique across programs.
  set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT
       "#define VORN_TEST_PROGRAM TestProgram_${label}\n#include \"support/TestMain.cpp\"\n")
  add_executable(${name} ${sources} ${main})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} vorn_test_support GTest::gtest GTest::gmock)
  # The checkout's and the build's paths come from the support library (support/TestPaths.h), never
  # from a definition here: a path on the command line would make every test object of one checkout
  # a compiler-cache miss in every other.
  vorn_test_code(${name})
  # GoogleTest and nlohmann/json are parsed once for all test programs (tests/CMakeLists.txt).
  target_precompile_headers(${name} REUSE_FROM vorn_test_headers)
  add_dependencies(${name} vorn_test_pch_checksum)
  vorn_unity_later(${name})
  if(VORN_SANITIZE)
    # libstdc++ 12's stable_sort frees its temporary buffer in a way the address sanitizer takes for
    # a mismatched new/free; that report comes from the library's own header, never our code.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS ${label} ENVIRONMENT "ASAN_OPTIONS=alloc_dealloc_mismatch=0")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
  endif()
endfunction()
