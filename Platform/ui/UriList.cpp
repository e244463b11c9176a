/*
 * Reads and writes uri-lists line by line: parse cuts at each LF, strips what surrounds the URI
 * and checks only its scheme, and format writes strings back unchecked. One bad line refuses the
 * whole list, so a caller gets every URI or none.
 */
#include "Platform/ui/UriList.h"

#include <cctype>

namespace vorn::UriList {

namespace {

// A scheme: a letter, then letters, digits, '+', '-' or '.', up to the ':'.
bool hasScheme(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(line[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

Result<std::vector<std::string>, std::string> parse(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return unexpected(std::string("a uri-list holds no NUL"));
    std::vector<std::string> out;
    size_t start = 0, number = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        // The CR goes first, since the trimming below stops at it and would leave blanks before
        // it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!hasScheme(line)) return unexpected("line " + std::to_string(number) + " of the uri-list is not a URI");
        out.emplace_back(line);
    }
    return out;
}

std::string format(const std::vector<std::string>& uris) {
    std::string out;
    for (const auto& uri : uris) out += uri + "\r\n";
    return out;
}

}  // namespace vorn::UriList
