/*
 * Finds misspelt words by letting ICU cut the text into words and asking hunspell about each.
 * Ignored words are kept per document tag in ignored_: uniqueSpellDocumentTag creates the entry,
 * the ignore calls change it, misspelledRanges reads it and closeSpellDocument removes it. Without
 * a loaded dictionary the checker still works but flags nothing.
 */
#include "Platform/ui/SpellChecker.h"

#include <hunspell/hunspell.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <algorithm>

namespace vorn {

// Owns the hunspell handle; null means no dictionary was loaded.
struct SpellChecker::Dictionary {
    Hunhandle* handle = nullptr;
    ~Dictionary() {
        if (handle) Hunspell_destroy(handle);
    }
};

namespace {

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

SpellChecker& SpellChecker::shared() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static SpellChecker* checker = new SpellChecker("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    return *checker;
}

SpellChecker::SpellChecker(const std::string& affix, const std::string& dictionary)
    : dictionary_(std::make_unique<Dictionary>()) {
    // Hunspell prints to standard error and still answers for a missing file; check first.
    if (readable(affix) && readable(dictionary)) dictionary_->handle = Hunspell_create(affix.c_str(), dictionary.c_str());
}

// Defined here because unique_ptr can only delete Dictionary where the type is complete.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::available() const { return dictionary_->handle != nullptr; }

std::int64_t SpellChecker::uniqueSpellDocumentTag() {
    const std::int64_t tag = nextTag_++;
    // The entry is what makes a tag known: setIgnoredWords and ignoreWord change nothing for a tag
    // without one, including 0, as tags count up from 1.
    ignored_.push_back({tag, {}});
    return tag;
}

void SpellChecker::closeSpellDocument(std::int64_t tag) {
    ignored_.erase(std::remove_if(ignored_.begin(), ignored_.end(), [tag](const auto& d) { return d.first == tag; }),
                   ignored_.end());
}

std::vector<std::string> SpellChecker::ignoredWords(std::int64_t tag) const {
    for (const auto& [t, words] : ignored_)
        if (t == tag) return {words.begin(), words.end()};
    return {};
}

void SpellChecker::setIgnoredWords(const std::vector<std::string>& words, std::int64_t tag) {
    for (auto& [t, set] : ignored_)
        if (t == tag) set = {words.begin(), words.end()};
}

void SpellChecker::ignoreWord(const std::string& word, std::int64_t tag) {
    for (auto& [t, set] : ignored_)
        if (t == tag) set.insert(word);
}

bool SpellChecker::isCorrect(const std::string& word) const {
    return !available() || Hunspell_spell(dictionary_->handle, word.c_str()) != 0;
}

std::vector<SpellChecker::Range> SpellChecker::misspelledRanges(const std::string& text, std::int64_t tag) const {
    std::vector<Range> out;
    if (!available() || text.empty()) return out;
    // Points into ignored_, which this method does not change; stays null for an unknown tag, and
    // then no word is skipped.
    const std::set<std::string>* ignored = nullptr;
    for (const auto& [t, words] : ignored_)
        if (t == tag) ignored = &words;
    // ICU strings count in UTF-16 units, so the boundaries found below are already the offsets
    // that Range needs.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getUS(), status));
    if (U_FAILURE(status)) return out;
    words->setText(u);
    // Walks neighbouring boundaries, so blanks and punctuation come up as pieces too. The rule
    // status read inside describes the piece that ends at the current boundary, which is end.
    for (std::int32_t start = words->first(), end = words->next(); end != icu::BreakIterator::DONE;
         start = end, end = words->next()) {
        // Only words of letters are checked: numbers, punctuation and blanks are not words here.
        if (words->getRuleStatus() < UBRK_WORD_LETTER || words->getRuleStatus() >= UBRK_WORD_LETTER_LIMIT) continue;
        std::string word;
        u.tempSubStringBetween(start, end).toUTF8String(word);
        // Compared exactly, case included: ignoring "Foo" does not cover "foo".
        if (ignored && ignored->count(word)) continue;
        // In "hi wrld", an unknown "wrld" is reported as location 3, length 4.
        if (!isCorrect(word)) out.push_back({start, end - start});
    }
    return out;
}

}  // namespace vorn
