// Arbitrary text as a calendar file: reading it and listing a week of its events may not crash or
// hang, and the events come in start order with no end before its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/ui/CalendarFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const auto reading = CalendarFiles::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reading.calendars) std::abort();
    const auto events = CalendarFiles::events(*reading.calendars, 1797206400, 1797206400 + 7 * 86400);
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].end < events[i].start) std::abort();
        if (i > 0 && events[i - 1].start > events[i].start) std::abort();
    }
    return 0;
}
