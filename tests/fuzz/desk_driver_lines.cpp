// libFuzzer target for the desk driver's request lines: every line of the input is answered on the
// default desk with one JSON line, {"ok": true, ...} or {"ok": false, "error": ...}, never a crash,
// a hang or undefined behaviour. Screenshots go to a temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    static auto clock = std::make_shared<ManualClock>();
    static RunLoop loop(clock);
    static const FuzzFolder folder("fuzz-desk");
    const std::string& shots = folder.path;
    auto desk = std::make_shared<Desk>(loop);
    if (!DeskFile::load(*desk, DeskFile::defaultDescription())) std::abort();
    DeskDriver driver(desk, loop, shots);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // A few requests per input keep one run's desk small.
    for (int n = 0; n < 16 && !rest.empty(); ++n) {
        size_t lf = rest.find('\n');
        std::string line(rest.substr(0, lf));
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        std::string answer = driver.handle(line);
        auto reply = nlohmann::json::parse(answer, nullptr, false);
        if (!reply.is_object() || !reply.contains("ok") || !reply["ok"].is_boolean()) std::abort();
        loop.drain();
    }
    return 0;
}
