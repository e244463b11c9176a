#pragma once
// Steps through the user-perceived characters (extended grapheme clusters) of a text one at a time,
// forwards or backwards, without making a list of them: a reader of a long line holds two offsets,
// not a view per character. Boundaries are those UnicodeText::graphemeClusters gives.
#include <cstddef>
#include <memory>
#include <string_view>

namespace vorn {

class CharacterCursor {
public:
    explicit CharacterCursor(std::string_view text);
    ~CharacterCursor();
    CharacterCursor(const CharacterCursor&) = delete;
    CharacterCursor& operator=(const CharacterCursor&) = delete;

    std::string_view text() const { return text_; }
    // The boundary after the character that starts at `offset` (the text's size at its end).
    std::size_t next(std::size_t offset) const;
    // Where the character that ends at `offset` starts (0 at the start).
    std::size_t previous(std::size_t offset) const;
    // The character starting at `offset`; empty at the end.
    std::string_view at(std::size_t offset) const { return text_.substr(offset, next(offset) - offset); }
    // The character ending at `offset`; empty at the start.
    std::string_view before(std::size_t offset) const {
        std::size_t from = previous(offset);
        return text_.substr(from, offset - from);
    }

private:
    struct Breaks;
    std::string_view text_;
    std::unique_ptr<Breaks> breaks_;  // none for ASCII text, which breaks between bytes except CR LF
};

}  // namespace vorn
