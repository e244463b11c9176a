#pragma once
// Debug checks that a call is made on the thread that owns what it touches (a run loop, the
// application kit). On in debug and sanitizer builds; a failed check names the call and aborts,
// so a stray call from a worker thread shows where it was made instead of corrupting state later.
#if !defined(NDEBUG) || defined(VORN_THREAD_CHECKS)
#define VORN_THREAD_CHECKS_ENABLED 1
#else
#define VORN_THREAD_CHECKS_ENABLED 0
#endif

#include "Platform/core/RunLoop.h"

namespace vorn {

[[noreturn]] void threadCheckFailed(const char* call);

}  // namespace vorn

#if VORN_THREAD_CHECKS_ENABLED
#define VORN_ASSERT_LOOP_THREAD(loop, call)                             \
    do {                                                                \
        if (!(loop).isLoopThread()) ::vorn::threadCheckFailed(call);    \
    } while (0)
#else
#define VORN_ASSERT_LOOP_THREAD(loop, call) \
    do {                                    \
    } while (0)
#endif

// The application kit's windows, views, menus and events belong to the main loop's thread.
#define VORN_ASSERT_MAIN_THREAD(call) VORN_ASSERT_LOOP_THREAD(::vorn::RunLoop::main(), call)
