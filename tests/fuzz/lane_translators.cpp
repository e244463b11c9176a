// Feeds arbitrary vendor output, line by line, to every lane dialect. No input may crash or hang a
// dialect; every event it gives must be written as an event line that reads back; its dropped count
// only grows; and the type key of a line without events must not fail either.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "quon-zera/EventLine.h"
#include "quon-zera/RecordEntry.h"
#include "quon-zire/translators/ClaudeDialect.h"
#include "quon-zire/translators/CodexDialect.h"
#include "quon-zire/translators/DraneDialect.h"
#include "quon-zire/translators/GrokDialect.h"
#include "quon-zire/translators/LaneTypeKey.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<quon::LaneDialect>> dialects;
    dialects.push_back(std::make_unique<quon::ClaudeDialect>());
    dialects.push_back(std::make_unique<quon::CodexDialect>("/work"));
    dialects.push_back(std::make_unique<quon::GrokDialect>("quon-0000000000000000000000", "/work"));
    dialects.push_back(std::make_unique<quon::DraneDialect>("quon-0000000000000000000000"));

    for (auto& dialect : dialects) {
        std::uint64_t seq = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            const auto end = std::min(text.find('\n', start), text.size());
            const auto line = text.substr(start, end - start);
            start = end + 1;
            const auto dropped = dialect->dropped();
            const auto events = dialect->translate(line);
            if (dialect->dropped() < dropped) std::abort();
            if (events.empty()) {
                (void)quon::unknown_type_key(dialect->kind(), line);
                continue;
            }
            for (const auto& event : events) {
                if (event.source != dialect->kind()) std::abort();
                quon::LaneKeys keys{std::string(quon::agent_kind_word(event.source)), std::nullopt, ++seq};
                if (event.prompt) keys.pending = static_cast<const quon::PendingPrompt&>(*event.prompt);
                const auto written = quon::write_event_line(event.entry, keys);
                if (!quon::parse_record_entry(written.text)) std::abort();
            }
        }
    }
    return 0;
}
