// libFuzzer target for the web engine's pipe: any bytes, cut at any point, give the same messages
// as when fed whole, none longer than the cap or holding a NUL, and each message reads to an answer
// (with an id) or an event (with a method) or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/web/EngineMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr size_t cap = 64;
    EngineFrameSplitter whole(cap), cut(cap);
    auto all = whole.feed(bytes);
    const size_t at = size ? data[0] % (size + 1) : 0;
    auto first = cut.feed(std::string_view(bytes).substr(0, at));
    auto rest = cut.feed(std::string_view(bytes).substr(at));
    first.insert(first.end(), rest.begin(), rest.end());
    if (first != all || whole.dropped() != cut.dropped()) std::abort();
    for (const auto& message : all) {
        if (message.size() > cap || message.find('\0') != std::string::npos) std::abort();
        auto read = EngineMessage::read(message);
        if (read && !read->id && read->method.empty()) std::abort();
        if (read && !read->params.is_object()) std::abort();
    }
    return 0;
}
