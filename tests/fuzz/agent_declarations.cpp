// Arbitrary bytes through the agent desk's readers of outside text: an agent-state file, a
// process's argument vector as the background-task scan unwraps, classes and labels it. None may
// crash or hang, and a decoded declaration must encode and read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/bridge/AgentDeclaration.h"
#include "VornCore/bridge/BackgroundTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto declared = vorn::AgentDeclaration::decode(text)) {
        (void)declared->label();
        if (auto encoded = declared->encoded()) {
            auto back = vorn::AgentDeclaration::decode(*encoded);
            if (!back || !(*back == *declared)) std::abort();
        }
    }
    if (auto command = vorn::BackgroundTask::command(text)) {
        (void)vorn::BackgroundTask::classify(*command);
        (void)vorn::BackgroundTask::label(*command, 80);
    }
    (void)vorn::BackgroundTask::label(text, 80);
    (void)vorn::BackgroundTask::classify(text);
    return 0;
}
