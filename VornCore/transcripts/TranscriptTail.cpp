#include "VornCore/transcripts/TranscriptTail.h"

#include <algorithm>
#include <cstring>

#include "VornCore/transcripts/FileSource.h"
#include "VornCore/transcripts/UnicodeText.h"

namespace vorn::TranscriptTail {

std::optional<std::string> read(const std::string& path, std::int64_t minLines, std::uint64_t maxBytes,
                                std::uint64_t chunk) {
    auto file = FileSource::open(path);
    if (!file) return std::nullopt;
    auto size = file->size();
    // A zero chunk could never move the read position: nothing can be read with it.
    if (!size || chunk == 0) return std::string();
    const std::uint64_t end = *size;
    std::uint64_t position = end;
    std::int64_t lineFeeds = 0;
    // Chunks are read back to front; they are joined once at the end instead of prepending each.
    std::string buffer;
    while (position > 0 && lineFeeds <= minLines && end - position < maxBytes) {
        std::uint64_t n = std::min(chunk, position);
        position -= n;
        std::string block;
        block.reserve(static_cast<std::size_t>(n));
        file->readAt(position, static_cast<std::size_t>(n), block);
        lineFeeds += std::count(block.begin(), block.end(), '\n');
        block.append(buffer);
        buffer.swap(block);
    }
    std::string text = UnicodeText::sanitized(buffer);
    if (position > 0) {
        std::size_t lf = text.find('\n');
        if (lf != std::string::npos) text.erase(0, lf + 1);
    }
    // Shrink oversize lines only when there is one: the common tail passes through untouched.
    bool oversize = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        std::size_t stop = lf == std::string::npos ? text.size() : lf;
        if (static_cast<std::int64_t>(stop - start) > blobLimit) {
            oversize = true;
            break;
        }
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    if (!oversize) return text;
    std::string out;
    out.reserve(text.size());
    start = 0;
    while (true) {
        std::size_t lf = text.find('\n', start);
        std::size_t stop = lf == std::string::npos ? text.size() : lf;
        std::string_view piece(text.data() + start, stop - start);
        if (static_cast<std::int64_t>(piece.size()) > blobLimit) out += elide(piece, blobLimit);
        else out += piece;
        if (lf == std::string::npos) break;
        out += '\n';
        start = lf + 1;
    }
    return out;
}

std::string elide(std::string_view line, std::int64_t limit) {
    static constexpr std::string_view marker = "\"data\":\"";
    std::string out;
    out.reserve(std::min<std::size_t>(line.size(), 1 << 20));
    std::string_view rest = line;
    while (true) {
        std::size_t at = rest.find(marker);
        if (at == std::string_view::npos) {
            out += rest;
            return out;
        }
        out += rest.substr(0, at + marker.size());
        std::string_view after = rest.substr(at + marker.size());
        // The value ends at the first quote that no backslash escapes.
        std::size_t close = std::string_view::npos;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] == '\\') {
                ++i;
                continue;
            }
            if (after[i] == '"') {
                close = i;
                break;
            }
        }
        if (close == std::string_view::npos) {
            out += after;
            return out;
        }
        if (static_cast<std::int64_t>(close) <= limit) out += after.substr(0, close);
        rest = after.substr(close);
    }
}

}  // namespace vorn::TranscriptTail
