#include "VornCore/text/TerminalEscapes.h"

namespace vorn::TerminalEscapes {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\x07';

// Where the escape sequence that starts at `at` (an ESC) ends: the index just past it.
std::size_t sequenceEnd(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    if (i >= text.size()) return text.size();
    const char kind = text[i++];
    if (kind == '[') {  // parameters and intermediates, then one final byte in @ to ~
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i++]);
            if (c >= 0x40 && c <= 0x7e) return i;
            if (c < 0x20 || c > 0x3f) return i - 1;  // not a control sequence after all: keep that byte
        }
        return text.size();
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {  // a string up to BEL or ESC \.
        while (i < text.size()) {
            if (text[i] == kBell) return i + 1;
            if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
            ++i;
        }
        return text.size();
    }
    // ESC, intermediates (space to /), one final byte.
    --i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) <= 0x2f)
        ++i;
    return i < text.size() && static_cast<unsigned char>(text[i]) >= 0x30 && static_cast<unsigned char>(text[i]) <= 0x7e
               ? i + 1
               : i;
}

}  // namespace

std::string stripped(std::string_view text) {
    std::size_t at = text.find(kEscape);
    if (at == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (at != std::string_view::npos) {
        out.append(text.substr(from, at - from));
        from = sequenceEnd(text, at);
        at = text.find(kEscape, from);
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace vorn::TerminalEscapes
