# Unity batches: the sources of a target are compiled a few at a time, each batch one translation unit
# that includes them in turn. Almost all of a file's compile time goes to parsing and instantiating
# the same standard-library and nlohmann/json code as every other file; a batch pays for it once.
#
# CMake's own UNITY_BUILD writes the sources' absolute paths into its batch files, which would make
# every batch of one checkout a compiler-cache miss in every other. These batches name the sources
# from the checkout's root (always on the include path), so their text is the same in every clone.
#
# A file stays on its own when it has compile settings of its own, lies outside the checkout, is
# listed in cmake/unity-alone.list or has SKIP_UNITY_BUILD_INCLUSION set. It keeps its place in the
# batching all the same, so that setting one file apart changes no other batch.
#
# The libraries and the test programs are batched (vorn_room_library, vorn_room_tests).
#
# Files of one batch share one translation unit: helpers in anonymous namespaces or static functions
# of different files must not share a name, and a file-scope `using namespace` reaches every file
# after it in the batch (a call there can turn ambiguous). When a batch fails so, give one of the
# helpers a name of its own or qualify the call, or list its file in cmake/unity-alone.list.
# Sixteen: each batch parses the shared headers once, so the whole build's compile time falls with the
# batch's size (16 takes about a fifth less than 8), which a cold build on a small machine needs; a
# change to one file recompiles its batch.
set(VORN_UNITY_BATCH 16 CACHE STRING "Sources per unity batch (1 compiles every file on its own)")
# A change to the list of files set apart configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity-alone.list)

# Replaces the sources of target by its batches; run at the end of the folder that made the target
# (deferred by vorn_unity_later), after any per-file settings there.
function(vorn_unity target)
  if(VORN_UNITY_BATCH LESS 2)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/batches)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity-alone.list alone REGEX "^[^#]")
  set(batch)
  set(slots 0)
  set(batches)
  set(index 0)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${path} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${path} COMPILE_OPTIONS)
    if(NOT (skip OR defs OR opts OR rel IN_LIST alone))
      list(APPEND batch ${path})
    endif()
    math(EXPR slots "${slots} + 1")
    if(slots EQUAL VORN_UNITY_BATCH)
      _vorn_unity_flush()
    endif()
  endforeach()
  _vorn_unity_flush()
  if(batches)
    target_sources(${target} PRIVATE ${batches})
  endif()
endfunction()

# Writes the pending batch, if it holds more than one file (a macro: it updates the caller's batch,
# slots, batches and index).
macro(_vorn_unity_flush)
  list(LENGTH batch _size)
  if(_size GREATER 1)
    _vorn_unity_write()
  endif()
  set(batch)
  set(slots 0)
  math(EXPR index "${index} + 1")
endmacro()

macro(_vorn_unity_write)
  set(_text "")
  foreach(_path IN LISTS batch)
    cmake_path(RELATIVE_PATH _path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _rel)
    string(APPEND _text "#include \"${_rel}\"\n")
  endforeach()
  set(_file ${out_dir}/batch_${index}.cpp)
  # Written only when its text changed, so that a configure run rebuilds nothing.
  file(CONFIGURE OUTPUT ${_file} CONTENT "${_text}" @ONLY)
  set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON)
  list(APPEND batches ${_file})
endmacro()

# Batches target once its folder's CMakeLists has run to the end.
function(vorn_unity_later target)
  # A deferred call reads its arguments' variables when it runs: the name is spelled out now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vorn_unity [[${target}]])")
endfunction()
