#include "Vorn/agents/TranscriptTailFile.h"

#include "Platform/files/ReadOnlyFile.h"
#include "VornCore/transcripts/TranscriptTail.h"

namespace vorn::TranscriptTailFile {

namespace {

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

}  // namespace vorn::TranscriptTailFile
