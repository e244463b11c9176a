#include "VornCore/transcripts/TranscriptTail.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "VornCore/text/UnicodeText.h"

namespace vorn::TranscriptTail {

namespace {

// Appends `line` to `out`, emptying its long image strings when the line itself is too long. When
// the line is still too long (several images each under the limit), every image string goes.
void appendLine(std::string& out, std::string_view line) {
    if (static_cast<std::int64_t>(line.size()) <= blobLimit) {
        out += line;
        return;
    }
    std::string elided = elide(line, blobLimit);
    if (static_cast<std::int64_t>(elided.size()) > blobLimit) elided = elide(elided, 0);
    out += elided;
}

// The line feeds in `bytes`, found a line at a time (lines run to hundreds of bytes, which memchr
// crosses many at once).
std::int64_t lineFeedsIn(const char* bytes, std::size_t size) {
    std::int64_t count = 0;
    const char* end = bytes + size;
    for (const char* at = bytes; at < end; ++count) {
        const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (!lf) break;
        at = static_cast<const char*>(lf) + 1;
    }
    return count;
}

// Where the string value that follows `"key":"` ends in `after`: the first quote no backslash escapes.
std::size_t stringEnd(std::string_view after) {
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == '\\') {
            ++i;
            continue;
        }
        if (after[i] == '"') return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string read(const TailSource& file, std::int64_t minLines, std::uint64_t maxBytes, std::uint64_t chunk) {
    auto size = file.size();
    // A zero chunk could never move the read position: nothing can be read with it.
    if (!size || chunk == 0) return std::string();
    const std::uint64_t end = *size;
    // Reading stops once maxBytes are read, so at most maxBytes + chunk - 1 bytes are ever held.
    // One buffer of that bound is filled from its back; pages never written are never touched.
    const std::uint64_t cap = std::min(end, maxBytes > UINT64_MAX - chunk ? UINT64_MAX : maxBytes + chunk);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(std::max<std::uint64_t>(cap, 1))]);
    if (!buffer) return std::string();
    std::uint64_t position = end, filled = 0;
    std::int64_t lineFeeds = 0;
    while (position > 0 && lineFeeds <= minLines && end - position < maxBytes) {
        std::uint64_t n = std::min({chunk, position, cap - filled});
        if (n == 0) break;
        position -= n;
        char* block = buffer.get() + (cap - filled - n);
        std::size_t got = file.readInto(position, static_cast<std::size_t>(n), block);
        // A file cut short under us reads as zeros, like a hole: the block keeps its place.
        if (got < n) std::memset(block + got, 0, static_cast<std::size_t>(n) - got);
        lineFeeds += lineFeedsIn(block, static_cast<std::size_t>(n));
        filled += n;
    }
    std::string_view bytes(buffer.get() + (cap - filled), static_cast<std::size_t>(filled));
    std::string repaired;
    if (!UnicodeText::isValidUtf8(bytes)) {
        repaired = UnicodeText::sanitized(bytes);
        bytes = repaired;
    }
    if (position > 0) {
        std::size_t lf = bytes.find('\n');
        if (lf != std::string_view::npos) bytes.remove_prefix(lf + 1);
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t start = 0;
    while (true) {
        std::size_t lf = bytes.find('\n', start);
        appendLine(out, bytes.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
        if (lf == std::string_view::npos) break;
        out += '\n';
        start = lf + 1;
    }
    return out;
}

std::string elide(std::string_view line, std::int64_t limit) {
    // Images are "data" of an image block's source, and "base64" where a Read tool's result repeats
    // the file it read ("toolUseResult"."file"."base64").
    static constexpr std::string_view markers[] = {"\"data\":\"", "\"base64\":\""};
    std::string out;
    out.reserve(std::min<std::size_t>(line.size(), 1 << 20));
    // The next place of each marker at or after `from`, found again only once passed, so that a line
    // is searched once for each marker however many values it holds.
    std::size_t next[2] = {line.find(markers[0]), line.find(markers[1])};
    std::size_t from = 0;
    while (true) {
        for (int k = 0; k < 2; ++k)
            if (next[k] != std::string_view::npos && next[k] < from) next[k] = line.find(markers[k], from);
        const int k = next[1] < next[0] ? 1 : 0;
        const std::size_t at = next[k];
        if (at == std::string_view::npos) {
            out += line.substr(from);
            return out;
        }
        const std::size_t start = at + markers[k].size();
        out += line.substr(from, start - from);
        std::string_view after = line.substr(start);
        std::size_t close = stringEnd(after);
        if (close == std::string_view::npos) {
            out += after;
            return out;
        }
        if (static_cast<std::int64_t>(close) <= limit) out += after.substr(0, close);
        from = start + close;
    }
}

}  // namespace vorn::TranscriptTail
