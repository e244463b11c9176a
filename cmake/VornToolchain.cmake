# Link and debug-info settings that decide how long a build takes.
#
# Backtraces and profiles need line tables and function names only: full debug info (-g) made every
# object several times larger and linking the application took minutes. -g1 keeps what a backtrace,
# perf or a sanitizer report needs.
foreach(lang C CXX)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
         "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
endforeach()

# The fastest linker present: mold, else lld, else the system's GNU ld. VORN_LINKER names one by hand.
set(VORN_LINKER "" CACHE STRING "Linker for -fuse-ld (mold, lld, bfd); empty picks the fastest present")
if(NOT VORN_LINKER)
  find_program(VORN_MOLD_PROGRAM mold)
  find_program(VORN_LLD_PROGRAM NAMES ld.lld lld)
  if(VORN_MOLD_PROGRAM)
    set(VORN_LINKER mold)
  elseif(VORN_LLD_PROGRAM)
    set(VORN_LINKER lld)
  endif()
endif()
if(VORN_LINKER)
  add_link_options(-fuse-ld=${VORN_LINKER})
  message(STATUS "Linking with ${VORN_LINKER}")
endif()
