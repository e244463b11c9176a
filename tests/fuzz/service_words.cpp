// libFuzzer target for the words of the service verbs that reach the fleet-comms tool and a
// terminal: any `tollo view` target either is refused or names a channel with no control
// character in it, an envelope target is the channel, a colon and decimal digits, and key bytes parse only from an
// even run of hexadecimal digits, two per byte.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <string>

#include "VornCore/control/HexBytes.h"
#include "VornCore/control/ServiceReports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string word(reinterpret_cast<const char*>(data), size);
    auto unsafe = [](const std::string& channel) {
        for (unsigned char c : channel)
            if (c < 0x20 || c == 0x7f) return true;
        return false;
    };
    if (auto target = ServiceReports::tolloTarget(word)) {
        if (auto* envelope = std::get_if<ServiceReports::TolloEnvelopeTarget>(&*target)) {
            if (unsafe(envelope->channel) || envelope->seq < 0) std::abort();
            const std::string head = "#" + envelope->channel + ":";
            if (word.compare(0, head.size(), head) != 0 || word.size() == head.size()) std::abort();
            for (size_t i = head.size(); i < word.size(); ++i)
                if (word[i] < '0' || word[i] > '9') std::abort();
        } else if (auto* channel = std::get_if<ServiceReports::TolloChannelTarget>(&*target)) {
            if (unsafe(channel->channel) || "#" + channel->channel != word) std::abort();
        }
    }
    if (auto bytes = hexBytes(word)) {
        if (word.empty() || bytes->size() * 2 != word.size()) std::abort();
        for (char c : word)
            if (!std::isxdigit(static_cast<unsigned char>(c))) std::abort();
    }
    return 0;
}
