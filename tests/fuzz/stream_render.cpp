// Arbitrary agent text through the transcript renderers: markdown (fences, tables, lists, inline
// markup, italics), link marking, tool output and diff lines. None may crash or hang, and the
// styled text they make never carries a control character other than line breaks and tabs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/agenttile/CodeChangeBody.h"
#include "VornCore/agenttile/Markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace vorn;
    const StyledText body = StreamRender::linkify(StreamRender::markdown(text, Tint::text()), "/home/u");
    for (char16_t c : body.utf16())
        if ((c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7f && c <= 0x9f)) std::abort();
    StreamRender::toolOutput(text, size % 2 ? Syntax::Lang::swift : Syntax::Lang::plain);
    AgentStream::Item item;
    item.change = CodeChange::Change{std::string(text.substr(0, 40)), 1, 1,
                                     {{CodeChange::Line::Op::add, std::string(text)}, {CodeChange::Line::Op::gap, ""}}, false};
    StreamRender::changeBody(item, true);
    return 0;
}
