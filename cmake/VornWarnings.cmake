# Warnings on for our own code; sanitizers and fuzzing instrumentation on request.
add_compile_options(-Wall -Wextra)

if(VORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The sanitizer build also checks that loop and kit calls come from their own thread.
  add_compile_definitions(VORN_THREAD_CHECKS=1)
endif()

if(VORN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VORN_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Every finding must stop the run and save its input: undefined behaviour that only printed a
  # line and went on would exit 0 and leave nothing to reproduce.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
