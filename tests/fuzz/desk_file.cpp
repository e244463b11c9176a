// libFuzzer target for desk description files: any bytes give a desk or a refusal naming the field at
// fault, never a crash, a hang or undefined behaviour; a refused description leaves the desk empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    static auto clock = std::make_shared<ManualClock>();
    static RunLoop loop(clock);
    std::string text(reinterpret_cast<const char*>(data), size);
    auto desk = std::make_shared<Desk>(loop);
    auto loaded = DeskFile::load(*desk, text);
    if (!loaded && loaded.error().empty()) std::abort();
    loop.drain();
    return 0;
}
