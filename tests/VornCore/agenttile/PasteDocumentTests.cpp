/*
 * Follows pasted text from the first decision to the clean-up. Size decides whether it counts as a
 * document; its content then determines the extension, slug, title and line count, and a token
 * line stands for the saved file. Separate tests cover when a saved paste expires and when
 * clipboard content is treated as secret. The secret check and the title case share one sample
 * token.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/PasteCache.h"
#include "VornCore/agenttile/PasteDocument.h"
#include "VornCore/agenttile/PasteGuard.h"
#include "VornCore/text/SecretSniff.h"

namespace vorn {
namespace {

// This must stay recognisable as a secret, or the "secret title" case and the clipboard cases
// below fail.
const std::string kToken = "ghp_" + std::string("a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8");

// Joins n copies with newlines and adds none at the end, so lines(4) holds three newlines and
// lines(0) is empty.
std::string lines(int n, const std::string& each = "line") {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "\n" : "") + each;
    return out;
}

// Either limit is enough: 1000 characters or 5 lines, with surrounding blank lines left out of the
// line count. Characters are counted as a reader sees them, not as bytes or code points: 999
// letters with a combining accent take 2997 bytes and still stay below the limit.
TEST(PasteDocument, IsDocumentThresholds) {
    struct Case {
        const char* name;
        std::string text;
        bool document;
    } cases[] = {
        {"1000 characters on one line", std::string(1000, 'x'), true},
        {"999 characters on 4 lines", std::string(996, 'x') + "\n\n\n", false},
        {"999 characters in 4 real lines", lines(4, std::string(249, 'y')).substr(0, 999), false},
        {"5 short lines", lines(5, "a"), true},
        {"blank lines around do not count", "\n\n \n" + lines(4) + "\n\n\n", false},
        {"1000 accented characters", [] { std::string s; for (int i = 0; i < 1000; ++i) s += "é"; return s; }(), true},
        {"999 combined characters", [] { std::string s; for (int i = 0; i < 999; ++i) s += "e\u0301"; return s; }(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(PasteDocument::isDocument(c.text), c.document) << c.name;
}

TEST(PasteDocument, MakeCases) {
    struct Case {
        const char* name;
        std::string text;
        // Listed as trimmed text, extension, slug, title and line count. Only a JSON object or
        // array that parses gets "json", so a bare 42 stays "txt". A secret first line is replaced
        // by "paste" in slug and title, though the text keeps it. Empty input still counts as one
        // line.
        PasteDocument doc;
    } cases[] = {
        {"json object", "  {\"a\": [1, 2]}\n", {"{\"a\": [1, 2]}", "json", "paste", "JSON", 1}},
        {"json array", "[1,\n2]", {"[1,\n2]", "json", "paste", "JSON", 2}},
        {"bare json number", "42", {"42", "txt", "42", "42", 1}},
        {"brace that does not parse", "{ not json\n- item", {"{ not json\n- item", "md", "not-json", "{ NOT JSON", 2}},
        {"heading", "# Fix the parser: 2nd pass\nbody", {"# Fix the parser: 2nd pass\nbody", "md",
                                                         "fix-the-parser-2nd-pass", "FIX THE PARSER: 2ND PASS", 2}},
        {"numbered list", "Steps\n1. one\n2. two", {"Steps\n1. one\n2. two", "md", "steps", "STEPS", 3}},
        {"plain text", "\n  hello there world\nplain\n", {"hello there world\nplain", "txt", "hello-there-world",
                                                           "HELLO THERE WORLD", 2}},
        {"secret title", kToken + "\nmore", {kToken + "\nmore", "txt", "paste", "PASTE", 2}},
        {"empty", "  \n ", {"", "txt", "paste", "", 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(PasteDocument::make(c.text), c.doc) << c.name;
}

// A slug keeps at most five words, lowercased, with non-ASCII letters intact; if no word remains
// it becomes "paste".
TEST(PasteDocument, SlugAndToken) {
    EXPECT_EQ(PasteDocument::slugOf("Déjà vu — again and again, once more"), "déjà-vu-again-and-again");
    EXPECT_EQ(PasteDocument::slugOf("Straße 東京 42"), "straße-東京-42");
    EXPECT_EQ(PasteDocument::slugOf("— ! —"), "paste");
    EXPECT_EQ(PasteDocument::token("/p/a.md", 1), "[document: /p/a.md · 1 line]");
    EXPECT_EQ(PasteDocument::token("/p/a.md", 42), "[document: /p/a.md · 42 lines]");
}

TEST(PasteCache, RetentionRule) {
    using namespace std::chrono;
    // A fixed clock makes the ages exact, so the boundary can be tested to the second. 604800
    // seconds is seven days: a file of exactly that age is kept and one second more expires it.
    // The prefix and being a regular file are both required, and the age comes from the time
    // passed in, not from the date in the name.
    const system_clock::time_point now = system_clock::time_point(hours(24 * 1000));
    struct Case {
        const char* name;
        std::string file;
        bool regular;
        system_clock::duration age;
        bool expired;
    } cases[] = {
        {"8 days old paste", "vorn-paste-20260101-000000-x.md", true, hours(24 * 8), true},
        {"exactly the retention", "vorn-paste-a.png", true, seconds(604800), false},
        {"one second past", "vorn-paste-a.png", true, seconds(604801), true},
        {"other name", "notes.md", true, hours(24 * 30), false},
        {"folder with the prefix", "vorn-paste-dir", false, hours(24 * 30), false},
    };
    for (const auto& c : cases) EXPECT_EQ(PasteCache::expired(c.file, c.regular, now - c.age, now), c.expired) << c.name;
}

TEST(PasteGuard, ConcealedOrAnyLineOfTheScannedPart) {
    const std::vector<std::string> concealed{"public.utf8-plain-text", std::string(SecretSniff::concealedType)};
    // The concealed type alone is decisive, even though the text is harmless.
    EXPECT_TRUE(PasteGuard::clipboardLooksSecret(concealed, "hello"));
    EXPECT_FALSE(PasteGuard::clipboardLooksSecret({}, std::nullopt));
    EXPECT_FALSE(PasteGuard::clipboardLooksSecret({}, lines(40, "an ordinary line of prose")));
    // A token on line 30 of a long paste is found: every non-empty line is read, not only the first 20.
    std::string long30 = lines(29, "an ordinary line of prose") + "\n\n\nexport TOKEN=" + kToken;
    EXPECT_TRUE(PasteGuard::clipboardLooksSecret({}, long30));
    // Beyond the scanned MiB nothing is read.
    std::string huge;
    while (huge.size() <= PasteGuard::scanBytes) huge += std::string(4000, 'a') + "\n";
    EXPECT_FALSE(PasteGuard::clipboardLooksSecret({}, huge + "\n" + kToken));
    // The same oversized text is flagged once the token stands at the front, so a long paste is
    // scanned up to the limit rather than skipped.
    EXPECT_TRUE(PasteGuard::clipboardLooksSecret({}, "x\n" + kToken + "\n" + huge));
}

}  // namespace
}  // namespace vorn
