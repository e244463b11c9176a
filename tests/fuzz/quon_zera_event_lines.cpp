// Reads arbitrary text as an event line. A line that reads must write back (with and without lane
// keys) to a line that reads again as the same entry; a line that does not read must give an error
// text. Neither may crash, hang or leak.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quon-zera/EventLine.h"
#include "quon-zera/JsonWriter.h"
#include "quon-zera/RecordEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = quon::parse_record_entry(text);
    if (!entry) {
        if (entry.error().empty()) std::abort();
        return 0;
    }
    const auto object = quon::write_record_entry(*entry);
    if (!object) std::abort();  // everything read is writable
    std::string line;
    if (!quon::write_json(*object, line)) std::abort();
    const auto again = quon::parse_record_entry(line);
    if (!again || !(*again == *entry)) std::abort();

    const auto emitted = quon::write_event_line(*entry, quon::LaneKeys{"drane", std::nullopt, 1});
    if (emitted.lossy) std::abort();
    const auto emitted_back = quon::parse_record_entry(emitted.text);
    if (!emitted_back || !(*emitted_back == *entry)) std::abort();
    return 0;
}
