// libFuzzer target for the radar document reader: any bytes give a snapshot or a refusal, never a
// crash; a snapshot's derived views agree with it (every known channel yields as many needs as its
// attention, seats cover every listener), and no decision line of it can leave its arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/tollo/PanelRows.h"
#include "VornCore/tollo/PanelTexts.h"
#include "VornCore/tollo/Tollo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn::Tollo;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto read = radar(bytes);
    if (auto* refusal = std::get_if<Refusal>(&read)) {
        if (refusal->line().empty()) std::abort();
        return 0;
    }
    const Snapshot& s = std::get<Snapshot>(read);
    int64_t attention = 0;
    size_t listeners = 0;
    for (const auto& c : s.channels) {
        attention += c.attention();
        listeners += c.listeners.size();
    }
    if (needs(s).size() != size_t(attention)) std::abort();
    size_t posts = 0;
    for (const auto& seat : seats(s)) posts += seat.posts.size();
    if (posts != listeners || s.held() + s.deaf() != int64_t(listeners)) std::abort();
    for (const auto& n : needs(s)) {
        if (!n.decision) continue;
        for (const auto& choice : n.decision->choices) {
            auto line = decideLine(*n.decision, choice, n.channel);
            if (line && (line->find('\n') != std::string::npos || line->find('\0') != std::string::npos)) std::abort();
        }
    }
    for (Section section : allSections) {
        for (bool wide : {false, true})
            for (const auto& row : rows(section, s, wide, s.asOf + 60))
                if (row.cells.size() != row.colours.size()) std::abort();
        (void)count(section, s);
        (void)summary(section, s, s.asOf);
    }
    (void)needsEntries(s);
    (void)s.byActivity();
    return 0;
}
