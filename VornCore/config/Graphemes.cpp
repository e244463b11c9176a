/*
 * Splits text into clusters with ICU, but skips ICU for plain ASCII and falls back to one view per
 * byte whenever ICU cannot do the job. The views point into the caller's text, which must outlive
 * them.
 */
#include "VornCore/config/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace vorn {

namespace {

// ASCII text splits into one cluster per byte, except a carriage return before a line feed.
bool plainAscii(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) return false;
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') return false;
    }
    return true;
}

std::vector<std::string_view> bytes(std::string_view text) {
    std::vector<std::string_view> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
}

}  // namespace

std::vector<std::string_view> graphemes(std::string_view text) {
    // ICU's iterator counts in int32_t, so longer text is split by bytes.
    if (plainAscii(text) || text.size() > INT32_MAX) return bytes(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return bytes(text);
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        return bytes(text);
    }
    it->setText(ut, status);
    std::vector<std::string_view> out;
    if (U_SUCCESS(status)) {
        // Native indices of a UTF-8 UText are byte offsets into `text`.
        int32_t start = it->first();
        for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
            out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
        }
    }
    // The iterator reads through ut, so it is destroyed before ut is closed.
    it.reset();
    utext_close(ut);
    // Guards the promise that the clusters cover every byte: after a failure or a gap the sums
    // differ and the byte split is returned instead.
    size_t covered = 0;
    for (auto c : out) covered += c.size();
    return covered == text.size() ? out : bytes(text);
}

}  // namespace vorn
