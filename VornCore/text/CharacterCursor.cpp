#include "VornCore/text/CharacterCursor.h"

#include <algorithm>
#include <cstdint>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace vorn {

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// A break iterator is costly to make and cheap to copy: every cursor copies this one.
const icu::BreakIterator* prototype() {
    static const icu::BreakIterator* made = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::BreakIterator* bi = icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) {
            delete bi;
            return static_cast<icu::BreakIterator*>(nullptr);
        }
        return bi;
    }();
    return made;
}

}  // namespace

struct CharacterCursor::Breaks {
    std::unique_ptr<icu::BreakIterator> iterator;
    UText text = UTEXT_INITIALIZER;
    ~Breaks() {
        // Detach the iterator from the text before the text goes away.
        if (iterator) {
            icu::UnicodeString empty;
            iterator->setText(empty);
        }
        utext_close(&text);
    }
};

CharacterCursor::CharacterCursor(std::string_view text) : text_(text) {
    // The break iterator reports 32-bit offsets; a longer text is stepped byte by byte.
    if (isAscii(text) || text.size() > INT32_MAX) return;
    const icu::BreakIterator* bi = prototype();
    if (!bi) return;
    auto breaks = std::make_unique<Breaks>();
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&breaks->text, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return;
    breaks->iterator.reset(bi->clone());
    if (!breaks->iterator) return;
    breaks->iterator->setText(&breaks->text, status);
    if (U_FAILURE(status)) return;
    breaks_ = std::move(breaks);
}

CharacterCursor::~CharacterCursor() = default;

std::size_t CharacterCursor::next(std::size_t offset) const {
    const std::size_t size = text_.size();
    if (offset >= size) return size;
    if (!breaks_) {
        // ASCII breaks between bytes except inside CR LF; anything else without an iterator (it could
        // not be made) goes byte by byte, which still covers every byte.
        return text_[offset] == '\r' && offset + 1 < size && text_[offset + 1] == '\n' ? offset + 2 : offset + 1;
    }
    int32_t b = breaks_->iterator->following(static_cast<int32_t>(offset));
    // Every step moves forward, whatever the iterator says about bytes that are not UTF-8.
    if (b == icu::BreakIterator::DONE || static_cast<std::size_t>(b) <= offset) return offset + 1;
    return std::min(static_cast<std::size_t>(b), size);
}

std::size_t CharacterCursor::previous(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    if (offset == 0) return 0;
    if (!breaks_) return offset >= 2 && text_[offset - 1] == '\n' && text_[offset - 2] == '\r' ? offset - 2 : offset - 1;
    int32_t b = breaks_->iterator->preceding(static_cast<int32_t>(offset));
    if (b == icu::BreakIterator::DONE || static_cast<std::size_t>(b) >= offset) return offset - 1;
    return static_cast<std::size_t>(b);
}

}  // namespace vorn
