// Arbitrary text as a message body: the inline Markdown reader, the address finder, host notes and
// the search rows' highlight ranges must never crash, hang, or lose a byte of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VornCore/messages/ConversationRows.h"
#include "VornCore/messages/MessageMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t plain = 0;
    for (const auto& run : vorn::MessageMarkup::parseInline(text)) {
        plain += run.text.size();
        if (run.link) vorn::MessageMarkup::hostNote(run.text, *run.link);
    }
    // Markup only ever removes its own marks: the runs are never longer than the text.
    if (plain > text.size()) std::abort();
    std::size_t end = 0;
    for (const auto& link : vorn::MessageMarkup::detectLinks(text)) {
        if (link.location < end || link.location + link.length > text.size() || link.length == 0) std::abort();
        end = link.location + link.length;
        vorn::MessageMarkup::host(link.url);
    }
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    vorn::ConversationRows::highlightRanges(text.substr(0, cut), text.substr(cut));
    vorn::ConversationRows::sourceName(text);
    return 0;
}
