#include "quon-zire/lanes/ResumeId.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quon {

Result<std::string, std::string> check_resume_id(const std::string& text) {
    auto refuse = [&] { return unexpected("not a vendor session id: " + text); };
    // Decode once: code points with their byte offsets.
    struct Point {
        UChar32 c;
        std::size_t start, end;
    };
    std::vector<Point> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return refuse();  // not UTF-8
        points.push_back({c, static_cast<std::size_t>(start), static_cast<std::size_t>(i)});
    }
    auto white = [](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; };
    std::size_t first = 0, last = points.size();
    while (first < last && white(points[first].c)) ++first;
    while (last > first && white(points[last - 1].c)) --last;
    if (first == last) return refuse();
    for (std::size_t i = first; i < last; ++i) {
        UChar32 c = points[i].c;
        if (white(c) || c <= 31 || (c >= 127 && c <= 159)) return refuse();
    }
    std::string id = text.substr(points[first].start, points[last - 1].end - points[first].start);
    if (id.starts_with("-")) return refuse();
    if (id.starts_with("quon-")) return unexpected(std::string("no vendor session id (the first turn never finished)"));
    return id;
}

bool is_placeholder_session_id(const std::string& id) { return id.empty() || id.starts_with("quon-"); }

std::string placeholder_session_id() {
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "quon-%016llx%06x", static_cast<unsigned long long>(nanos < 0 ? 0 : nanos),
                  static_cast<unsigned>(::getpid()) & 0xFFFFFFu);
    return buffer;
}

}  // namespace quon
