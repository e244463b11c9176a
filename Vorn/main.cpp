// The vorn program: the application on its desk, run until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SignalWatch.h"
#include "Vorn/shell/Log.h"

int main() {
    using namespace vorn;
    ::signal(SIGPIPE, SIG_IGN);
    RunLoop& loop = RunLoop::main();
    SignalWatch stopSignals({SIGINT, SIGTERM}, [&loop](int) { loop.stop(); }, loop);

    Log::info("Vorn trial starting (pid " + std::to_string(::getpid()) + ", _AXUIElementGetWindow MISSING)");
    loop.run();
    Log::info("Vorn stopping");
    return 0;
}
