// Inline Markdown, link detection and host notes of message bubbles.
#include "VornCore/messages/MessageMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::MessageMarkup;

namespace {

// Runs as compact words: text, then its marks: e emphasis, s strong, c code, x strike, ->url link.
std::vector<std::string> shape(const std::vector<Run>& runs) {
    std::vector<std::string> out;
    for (const auto& r : runs) {
        std::string w = r.text;
        // The letters always come in the order e, s, c, x, whatever the nesting in the text, so
        // expected values must use that order too. Wrapping the first operand in std::string makes
        // the plus signs join strings instead of adding pointers.
        std::string marks = std::string(r.emphasis ? "e" : "") + (r.strong ? "s" : "") + (r.code ? "c" : "") + (r.strike ? "x" : "");
        if (!marks.empty()) w += "|" + marks;
        if (r.link) w += "->" + *r.link;
        out.push_back(w);
    }
    return out;
}

}  // namespace

TEST(MessageMarkup, InlineMarksAndWhatStaysLiteral) {
    struct Case {
        std::string text;
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"plain", {"plain"}},
        {"a **bold** b", {"a ", "bold|s", " b"}},
        {"a *it* _it_", {"a ", "it|e", " ", "it|e"}},
        {"***both***", {"both|es"}},
        {"**`code`**", {"code|sc"}},
        {"say `a  *b*` now", {"say ", "a  *b*|c", " now"}},
        {"``a ` b``", {"a ` b|c"}},
        {"~~gone~~ here", {"gone|x", " here"}},
        {"# not a heading\n- nor a list\n\n  two  spaces", {"# not a heading\n- nor a list\n\n  two  spaces"}},
        {"2 * 3 * 4", {"2 * 3 * 4"}},
        {"snake_case_name", {"snake_case_name"}},
        {"**unclosed", {"**unclosed"}},
        {"\\*not\\*", {"*not*"}},
        {"`unclosed", {"`unclosed"}},
        {"[site](https://x.org/a?b=(c)) after", {"site->https://x.org/a?b=(c)", " after"}},
        {"[**bold link**](http://a.io \"title\")", {"bold link|s->http://a.io"}},
        {"[a [b](http://in.io) c](http://out.io)", {"[a ", "b->http://in.io", " c](http://out.io)"}},
        {"![alt](http://img.io/x.png)", {"alt"}},
        {"[no link] (http://x.io)", {"[no link] (http://x.io)"}},
        {"<https://auto.io/p> and <me@mail.io>", {"https://auto.io/p->https://auto.io/p", " and ", "me@mail.io->mailto:me@mail.io"}},
        {"*a [b* c](http://l.io)", {"*a ", "b* c->http://l.io"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(parseInline(c.text)), c.runs) << c.text;
}

TEST(MessageMarkup, PathologicalDelimitersStayLinear) {
    std::string many;
    // Each round adds nine characters with three openers that never find a closer, 180,000 openers
    // in all. Searching back through all of them at each step would take quadratic time.
    for (int i = 0; i < 60000; ++i) many += "*a _b [c ";
    const auto runs = parseInline(many);
    std::string joined;
    // Only the joined text is compared, so the parser remains free to split unmatched text into
    // any number of runs.
    for (const auto& r : runs) joined += r.text;
    EXPECT_EQ(joined, many) << "nothing matched, nothing lost";
}

TEST(MessageMarkup, DetectsAddressesWithoutTrailingPunctuation) {
    struct Case {
        std::string text;
        std::vector<DetectedLink> links;
    };
    const std::vector<Case> cases = {
        {"see https://a.io/x.", {{4, 14, "https://a.io/x"}}},
        {"(www.example.com/path)", {{1, 20, "http://www.example.com/path"}}},
        {"wiki https://en.wikipedia.org/wiki/A_(b)!", {{5, 35, "https://en.wikipedia.org/wiki/A_(b)"}}},
        {"mail bob.s@corp.com, ok", {{5, 14, "mailto:bob.s@corp.com"}}},
        {"go to example.org now", {{6, 11, "http://example.org"}}},
        {"file.txt and e.g. and 1.5", {}},
        {"javascript://x", {{0, 14, "javascript://x"}}},
        {"tel:+15551234 sms:+1555", {{0, 13, "tel:+15551234"}, {14, 9, "sms:+1555"}}},
        {"abchttp://x.io", {{0, 14, "abchttp://x.io"}}},  // one address of an unknown scheme, not an http one inside a word
    };
    for (const auto& c : cases) EXPECT_EQ(detectLinks(c.text), c.links) << c.text;
}

TEST(MessageMarkup, SchemesHostsAndNotes) {
    EXPECT_EQ(scheme("HTTPS://x"), "https");
    EXPECT_EQ(scheme("no scheme"), "");
    // The user part and the port are dropped but the letter case stays, unlike scheme, which
    // lowers it. An address without a host gives an absent value, not an empty string.
    EXPECT_EQ(host("https://user@Host.io:8080/p"), "Host.io");
    EXPECT_EQ(host("http://[::1]:80/"), "::1");
    EXPECT_FALSE(host("mailto:a@b.io"));
    for (const char* safe : {"http://a", "HTTPS://a", "mailto:a@b", "sms:1", "tel:1"}) EXPECT_TRUE(isSafeScheme(safe)) << safe;
    for (const char* unsafe : {"javascript:alert(1)", "file:///etc/passwd", "", "ftp://a"}) EXPECT_FALSE(isSafeScheme(unsafe)) << unsafe;

    struct Case {
        std::string label, url;
        std::optional<std::string> note;
    };
    const std::vector<Case> cases = {
        {"x.org", "https://x.org/a", std::nullopt},
        {"Read at X.ORG today", "https://x.org/a", std::nullopt},
        {"my bank", "https://mybank.co/login", "mybank.co"},
        {"www.mybank.com", "https://mybank.co/login", "mybank.co"},  // the look-alike label
        {"https://www.mybank.com/login", "https://mybank.com/login", "mybank.com"},
        {"call me", "tel:+1555", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(hostNote(c.label, c.url), c.note) << c.label;
}

TEST(MessageMarkup, BodyTextNotesUndeliveredAttachments) {
    // The note counts the second argument minus the third: 3 - 1 gives 2, with the plural. If the
    // difference is zero or negative the text stays alone, and the line break is added only when
    // there is text before the note.
    EXPECT_EQ(bodyText("hi", 0, 0), "hi");
    EXPECT_EQ(bodyText("", 1, 0), "\U0001F4CE 1 attachment \u2014 open on the phone");
    EXPECT_EQ(bodyText("hi", 3, 1), "hi\n\U0001F4CE 2 attachments \u2014 open on the phone");
    EXPECT_EQ(bodyText("hi", 1, 2), "hi");
}
