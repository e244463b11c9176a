// libFuzzer target for the page reader: any bytes read to a title, blocks and links of valid UTF-8
// without blanks at either end (a preformatted block may begin with its indentation and holds its
// line ends, but no carriage return and no white space at its end; other blocks hold no line end
// or tab), within the caps, and a link's address is empty or http(s).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/web/PageText.h"

namespace {

bool validUTF8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool tidy(const std::string& s) { return validUTF8(s) && (s.empty() || (s.front() != ' ' && s.back() != ' ')); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool verbatim(const std::string& s) {
    return validUTF8(s) && !s.empty() && !isSpace(s.back()) && s.find('\r') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string html(reinterpret_cast<const char*>(data), size);
    auto page = PageText::read(html);
    if (!tidy(page.title)) std::abort();
    if (page.blocks.size() > PageText::maxBlocks || page.links.size() > PageText::maxLinks) std::abort();
    // Every block's runs join to its text, and a run's link is one of the page's.
    if (page.parts.size() != page.blocks.size()) std::abort();
    for (size_t i = 0; i < page.parts.size(); ++i) {
        const std::string& block = page.blocks[i];
        if (page.parts[i].kind == PageText::Part::Kind::preformatted) {
            if (!verbatim(block)) std::abort();
        } else if (block.empty() || !tidy(block) || block.find_first_of("\n\t\r") != std::string::npos) {
            std::abort();
        }
        std::string joined;
        const auto& runs = page.parts[i].runs;
        for (size_t k = 0; k < runs.size(); ++k) {
            const auto& run = runs[k];
            if (run.text.empty() || run.link < -1 || run.link >= static_cast<int>(PageText::maxLinks)) std::abort();
            if (k > 0 && run.cell != runs[k - 1].cell) joined += " | ";
            joined += run.text;
        }
        if (joined != page.blocks[i]) std::abort();
    }
    for (const auto& link : page.links) {
        if (!tidy(link.text)) std::abort();
        std::string url = PageText::resolve("https://a.test/dir/page?q=1", link.href);
        for (auto& c : url) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) std::abort();
    }
    (void)PageText::resolve(html, html);
    return 0;
}
