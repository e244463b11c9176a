#include "Platform/x11/IcccmText.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::x11 {

IcccmText IcccmText::fromUtf8(std::string_view utf8) {
    IcccmText out;
    // STRING allows no control characters but tab and newline; neither has a place in a title.
    std::string text;
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t c = UnicodeText::next(utf8, i);
        if (c < 0x20 || (c >= 0x7f && c < 0xa0)) continue;
        if (c > 0xff) out.latin1 = false;
        text.append(c == 0xfffd ? std::string_view("\xEF\xBF\xBD") : utf8.substr(start, i - start));
    }
    if (!out.latin1) {
        out.bytes = "\x1b%G" + text + "\x1b%@";
        return out;
    }
    for (size_t i = 0; i < text.size();) out.bytes.push_back(char(UnicodeText::next(text, i)));
    return out;
}

}  // namespace vorn::x11
