/*
 * Copies screen text with credential-like words replaced, and formats a UTC time stamp.
 */
#include "VornCore/agenttile/ScreenMask.h"

#include <ctime>

#include "VornCore/text/SecretSniff.h"

namespace vorn::ScreenMask {

namespace {

// Just these four ASCII bytes split words, so a multi-byte UTF-8 character is not cut apart.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string masked(std::string_view screen) {
    std::string out;
    out.reserve(screen.size());
    size_t i = 0;
    while (i < screen.size()) {
        if (blank(screen[i])) {
            out += screen[i++];
            continue;
        }
        size_t end = i;
        while (end < screen.size() && !blank(screen[end])) ++end;
        const std::string_view word = screen.substr(i, end - i);
        // Either test is enough to mask the word. The mask has a fixed length, so it does not show
        // how long the word was.
        if (SecretSniff::looksSecret(word) || SecretSniff::chatWordLooksSecret(word)) out += kMask;
        else out += word;
        i = end;
    }
    return out;
}

std::string isoSeconds(Date at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    // gmtime_r fills the caller's tm instead of a shared static one.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace vorn::ScreenMask
