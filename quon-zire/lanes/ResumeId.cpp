/*
 * Vets a session id before it is handed to a vendor and makes the placeholder id used until a real
 * one exists. The check decodes the text once into code points, trims and tests those, then cuts
 * the answer out of the original bytes. Both halves share the "quon-" prefix: the generator writes
 * it, and the two checks recognise it, so a change to it must reach all three places.
 */
#include "quon-zire/lanes/ResumeId.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "quon-zera/Utf8.h"

namespace quon {
namespace {

// Unicode's White_Space property, whole: the holder checks this one property and so carries its
// short list rather than a Unicode library.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of a well-formed UTF-8 sequence.
char32_t decode_code_point(std::string_view bytes) {
    // The step through unsigned char matters where char is signed: a byte such as 0xC3 would
    // otherwise widen with its high bits set and spoil the shifts below. For C3 A9 the two-byte
    // case gives (0x03 << 6) | 0x29 = 0xE9.
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
    switch (bytes.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

}  // namespace

Result<std::string, std::string> check_resume_id(const std::string& text) {
    auto refuse = [&] { return unexpected("not a vendor session id: " + text); };
    // Decode once: code points with their byte offsets.
    struct Point {
        char32_t c;
        std::size_t start, end;
    };
    std::vector<Point> points;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Step step = utf8_step(text, i);
        if (!step.valid) return refuse();  // not UTF-8
        points.push_back({decode_code_point(std::string_view(text).substr(i, step.length)), i, i + step.length});
        i += step.length;
    }
    auto white = is_white_space;
    // Trimming comes before the control check, so a tab or U+0085 at an end is dropped while the
    // same character inside is refused.
    std::size_t first = 0, last = points.size();
    while (first < last && white(points[first].c)) ++first;
    while (last > first && white(points[last - 1].c)) --last;
    if (first == last) return refuse();
    for (std::size_t i = first; i < last; ++i) {
        char32_t c = points[i].c;
        if (white(c) || c <= 31 || (c >= 127 && c <= 159)) return refuse();
    }
    // The offsets are bytes, not code points: for " ab " first is 1 and last is 3, so two bytes
    // are cut from offset 1.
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
    // The text is 5 + 16 + 6 = 27 characters and a terminator. The mask is what holds the process
    // id to six digits, since %06x sets only a minimum width; process 4242 gives 001092.
    std::snprintf(buffer, sizeof buffer, "quon-%016llx%06x", static_cast<unsigned long long>(nanos < 0 ? 0 : nanos),
                  static_cast<unsigned>(::getpid()) & 0xFFFFFFu);
    return buffer;
}

}  // namespace quon
