#pragma once
// The system spell checker (NSSpellChecker) on hunspell's American English dictionary: spell
// documents identified by tags, each with its own list of ignored words, and the misspelt words of a
// text as UTF-16 ranges, as the text system counts them. Main thread.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class SpellChecker {
public:
    struct Range {
        std::int32_t location = 0;
        std::int32_t length = 0;
        bool operator==(const Range&) const = default;
    };

    static SpellChecker& shared();
    // Uses the dictionary at `affix`/`dictionary` (tests may name another).
    SpellChecker(const std::string& affix, const std::string& dictionary);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // False when the dictionary could not be loaded: nothing is ever flagged then.
    bool available() const;
    // A tag no other open document has; never 0 (the default document of every text view).
    std::int64_t uniqueSpellDocumentTag();
    // Forgets the document's ignored words.
    void closeSpellDocument(std::int64_t tag);
    std::vector<std::string> ignoredWords(std::int64_t tag) const;
    void setIgnoredWords(const std::vector<std::string>& words, std::int64_t tag);
    // "Ignore Spelling": the word is no longer flagged in that document.
    void ignoreWord(const std::string& word, std::int64_t tag);
    // The misspelt words of `text` (UTF-8), as UTF-16 ranges, in order.
    std::vector<Range> misspelledRanges(const std::string& text, std::int64_t tag) const;
    bool isCorrect(const std::string& word) const;

private:
    struct Dictionary;
    std::unique_ptr<Dictionary> dictionary_;
    std::int64_t nextTag_ = 1;
    std::vector<std::pair<std::int64_t, std::set<std::string>>> ignored_;
};

}  // namespace vorn
