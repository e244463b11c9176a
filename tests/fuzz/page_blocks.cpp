// A document's bytes through the document viewer's page builders: Markdown, a diff, JSON, comma and
// tab separated tables and code. The first byte picks the builder; none may crash or hang, a
// table's records never hold more fields than the text has separators and line ends, and a markdown
// table's styled cells match its plain ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VornCore/documents/PageBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
        case 0:
            // A table's styled cells, when read, stand row by row beside its plain ones.
            for (const auto& block : vorn::PageBlocks::markdown(text).blocks) {
                if (block.cellSpans.empty()) continue;
                if (block.cellSpans.size() != block.rows.size()) std::abort();
                for (size_t r = 0; r < block.rows.size(); ++r)
                    if (block.cellSpans[r].size() != block.rows[r].size()) std::abort();
            }
            break;
        case 1: (void)vorn::PageBlocks::diff(text); break;
        case 2: (void)vorn::PageBlocks::json(text); break;
        case 3: (void)vorn::PageBlocks::table(text, ','); break;
        case 4: (void)vorn::PageBlocks::table(text, '\t'); break;
        case 5: (void)vorn::PageBlocks::code(text, std::string("cpp")); break;
        case 6: {
            size_t fields = 0;
            for (const auto& record : vorn::PageBlocks::records(text, ',')) fields += record.size();
            size_t breaks = 1;
            for (char c : text) breaks += (c == ',' || c == '\n' || c == '\r');
            if (fields > breaks) std::abort();
            break;
        }
    }
    return 0;
}
