// The spell checker on hunspell: misspelt words as UTF-16 ranges, ignored words per document, and a
// text view's continuous checking with its results filter.
#include <gtest/gtest.h>

#include "Platform/ui/SpellChecker.h"
#include "Platform/ui/TextView.h"

namespace vorn {
namespace {

using Range = SpellChecker::Range;

// A range is a start and a length in UTF-16 units, not bytes. The emoji is four bytes but two
// units, so with the blank after it teh starts at 3; the dash is three bytes but one unit, so
// recieve starts at 2. Numbers and signs are not checked, and the apostrophe stays part of Don't.
TEST(SpellChecker, MisspeltWordsAreUtf16RangesOfLetterWords) {
    auto& checker = SpellChecker::shared();
    ASSERT_TRUE(checker.available()) << "hunspell-en-us is installed by scripts/setup";
    struct Case {
        const char* text;
        std::vector<Range> flagged;
    };
    for (const Case& c : {Case{"the quick brown fox", {}}, Case{"teh quick", {{0, 3}}},
                          Case{"\xF0\x9F\x98\x80 teh", {{3, 3}}},  // an emoji takes two units
                          Case{"\xE2\x80\x94 recieve", {{2, 7}}}, Case{"42 3.14 -- !!", {}},
                          Case{"Don't wrry", {{6, 4}}}, Case{"", {}}})
        EXPECT_EQ(checker.misspelledRanges(c.text, 0), c.flagged) << c.text;
}

TEST(SpellChecker, EachDocumentHasItsOwnIgnoredWordsUntilItCloses) {
    // The checker is shared with the other tests, so each tag taken here is closed again before
    // the end.
    auto& checker = SpellChecker::shared();
    const auto a = checker.uniqueSpellDocumentTag(), b = checker.uniqueSpellDocumentTag();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0);
    checker.ignoreWord("zorbulon", a);
    EXPECT_TRUE(checker.misspelledRanges("zorbulon", a).empty());
    EXPECT_EQ(checker.misspelledRanges("zorbulon", b).size(), 1u);
    checker.setIgnoredWords({"qwfp", "zxcv"}, b);
    EXPECT_EQ(checker.ignoredWords(b), (std::vector<std::string>{"qwfp", "zxcv"}));
    // Only the made-up word is flagged for b: the word ignored under a has no effect here, while
    // qwfp is on b's own list.
    EXPECT_EQ(checker.misspelledRanges("zorbulon qwfp", b), (std::vector<Range>{{0, 8}}));
    checker.closeSpellDocument(a);
    EXPECT_TRUE(checker.ignoredWords(a).empty());
    EXPECT_EQ(checker.misspelledRanges("zorbulon", a).size(), 1u);
    checker.closeSpellDocument(b);
}

// A checker whose dictionary files do not exist stays usable and reports no words, rather than
// flagging each one.
TEST(SpellChecker, WithoutADictionaryNothingIsFlagged) {
    SpellChecker none("/nonexistent/en_US.aff", "/nonexistent/en_US.dic");
    EXPECT_FALSE(none.available());
    EXPECT_TRUE(none.misspelledRanges("teh wrng", 0).empty());
}

TEST(SpellChecker, ContinuousCheckingMarksWhatTheFilterKeeps) {
    TextView view(CGRect(0, 0, 300, 40));
    view.insertText("teh dog");
    EXPECT_TRUE(view.misspellings().empty()) << "continuous checking is off by default";
    view.checking.continuousSpelling = true;
    // This insertion checks the whole text, now "teh dog wrng", so the earlier teh at 0 is found
    // together with wrng at 8.
    view.insertText(" wrng");
    EXPECT_EQ(view.misspellings(), (std::vector<Range>{{0, 3}, {8, 4}}));
    EXPECT_TRUE(view.isMisspelledAt(1));
    EXPECT_FALSE(view.isMisspelledAt(4));
    EXPECT_EQ(view.wordRangeAt(9), (Range{8, 4}));
    EXPECT_EQ(view.wordRangeAt(3), (Range{})) << "a blank is no word";
    // Drops the first range found, here teh. Erasing needs a list that is not empty, which holds
    // for this text.
    view.spellResultsFilter = [](std::vector<Range> found) {
        found.erase(found.begin());
        return found;
    };
    view.checkSpelling();
    EXPECT_EQ(view.misspellings(), (std::vector<Range>{{8, 4}}));
    view.clearSpellingState();
    EXPECT_TRUE(view.misspellings().empty());
}

}  // namespace
}  // namespace vorn
