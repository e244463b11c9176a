/*
 * Adapts a file opened from disk to the tail reader's source interface, and reads a file's opening
 * lines directly; each call opens its own file, so no state is kept between calls.
 */
#include "Vorn/agents/TranscriptTailFile.h"

#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/transcripts/TranscriptTail.h"

namespace vorn::TranscriptTailFile {

namespace {

// Borrows the file instead of owning it, so the file must outlive the adapter; in read() the
// adapter is a temporary that ends before `file` does.
class OpenFile final : public TailSource {
public:
    explicit OpenFile(const ReadOnlyFile& file) : file_(file) {}
    std::optional<std::uint64_t> size() const override { return file_.size(); }
    std::size_t readInto(std::uint64_t offset, std::size_t length, char* into) const override {
        return file_.readInto(offset, length, into);
    }

private:
    const ReadOnlyFile& file_;
};

}  // namespace

std::optional<std::string> read(const std::string& path, std::int64_t minLines, std::uint64_t maxBytes,
                                std::uint64_t chunk) {
    auto file = ReadOnlyFile::at(path);
    if (!file) return std::nullopt;
    return TranscriptTail::read(OpenFile(*file), minLines, maxBytes, chunk);
}

std::string head(const std::string& path, std::uint64_t covered, std::uint64_t maxBytes) {
    auto file = ReadOnlyFile::at(path);
    // An unknown size counts as 0, which is never above `covered`, so it gives an empty result.
    if (!file || !file->isRegular() || file->size().value_or(0) <= covered) return {};
    std::string out;
    file->readAt(0, static_cast<std::size_t>(maxBytes), out);
    // A line cut at the end of the read is left out.
    const size_t end = out.rfind('\n');
    // "ab\ncd" has its last newline at index 2, so 3 bytes stay; with no newline nothing is kept.
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out;
}

}  // namespace vorn::TranscriptTailFile
