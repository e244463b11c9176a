// A bubble's text as drawn: Markdown styles on real faces, safe links with their UTF-16 spans, host
// notes, detected addresses, the attachment note, and the cassette look.
#include <gtest/gtest.h>

#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessageText.h"
#include "Vorn/tiles/messages/MessagesThread.h"

namespace vorn {
namespace {

using Link = MessageText::Styled::Link;

// Gives the first run, in paragraph order, whose whole text equals the one asked for, so a test
// names runs exactly as the styling splits them. A miss records a failure without stopping the
// test and returns a shared empty run, which keeps the reference valid. A hit points into `s`, so
// `s` has to outlive the result.
const RichRun& runWith(const MessageText::Styled& s, const std::string& text) {
    for (const auto& p : s.paragraphs)
        for (const auto& r : p.runs)
            if (r.text == text) return r;
    static RichRun none;
    ADD_FAILURE() << "no run " << text;
    return none;
}

TEST(MessageText, StylesComeFromTheMarkup) {
    const Color ink = Color::rgb(0.1, 0.2, 0.3);
    // Markers vanish from the plain text, but the leading hash stays: headings are not a style
    // here. The line break starts the second paragraph.
    const auto s = MessageText::attributed("**bold** *it* `code` **`both`** ~~gone~~\n# kept", ink, 14);
    EXPECT_EQ(s.plain, "bold it code both gone\n# kept");
    ASSERT_EQ(s.paragraphs.size(), 2u);
    EXPECT_EQ(runWith(s, "bold").font.weight(), Font::Weight::bold);
    EXPECT_DOUBLE_EQ(runWith(s, "bold").font.pointSize(), 14);
    EXPECT_TRUE(runWith(s, "it").italic);
    EXPECT_TRUE(runWith(s, "code").font.isMonospaced());
    // Code is set at 13 in text of 14, while bold keeps the full 14.
    EXPECT_DOUBLE_EQ(runWith(s, "code").font.pointSize(), 13);
    EXPECT_TRUE(runWith(s, "both").font.isMonospaced());
    EXPECT_EQ(runWith(s, "both").font.weight(), Font::Weight::bold);
    EXPECT_TRUE(runWith(s, "gone").strikethrough);
    EXPECT_EQ(runWith(s, "# kept").color, ink);
    EXPECT_TRUE(MessageText::attributed("", ink, 14).paragraphs.empty());
}

TEST(MessageText, LinksNotesAndDetectedAddresses) {
    const Color ink = Color::rgb(0, 0, 0);
    struct Case {
        std::string text;
        std::string plain;
        std::vector<Link> links;
    };
    // Each link is start, length and address, counted in UTF-16 units of the plain text. The emoji
    // takes two units, so the address after it starts at 2 + 1 + 4 = 7, and its 10 units leave out
    // the closing full stop. A label that already names the host gets no note. A refused scheme
    // leaves only the label.
    const std::vector<Case> cases = {
        {"[x.org](https://x.org/a)", "x.org", {{0, 5, "https://x.org/a"}}},
        {"[pay here](https://evil.io/p)", "pay here \u2197evil.io", {{0, 8, "https://evil.io/p"}}},
        {"[www.mybank.com](https://mybank.co)", "www.mybank.com \u2197mybank.co", {{0, 14, "https://mybank.co"}}},
        {"[run](javascript:alert(1))", "run", {}},
        {"\U0001F600 see www.a.io/x.", "\U0001F600 see www.a.io/x.", {{7, 10, "http://www.a.io/x"}}},
        {"line\nmail me@corp.com", "line\nmail me@corp.com", {{10, 11, "mailto:me@corp.com"}}},
        {"file:///etc/passwd", "file:///etc/passwd", {}},
        {"[https://a.io](https://a.io) https://b.io", "https://a.io https://b.io", {{0, 12, "https://a.io"}, {13, 12, "https://b.io"}}},
    };
    for (const auto& c : cases) {
        const auto s = MessageText::attributed(c.text, ink, 14);
        EXPECT_EQ(s.plain, c.plain) << c.text;
        EXPECT_EQ(s.links, c.links) << c.text;
    }
    const auto noted = MessageText::attributed("[pay here](https://evil.io/p)", ink, 14);
    const RichRun& note = runWith(noted, " \u2197evil.io");
    EXPECT_DOUBLE_EQ(note.font.pointSize(), 11);
    EXPECT_DOUBLE_EQ(note.color.alpha, 0.6);
    EXPECT_EQ(noted.linkAt(3)->url, "https://evil.io/p");
    // The link covers units 0 to 7 and the note's leading space is unit 8, so 9 falls on the
    // arrow.
    EXPECT_EQ(noted.linkAt(9), nullptr) << "the note is not part of the link";

    // As a bubble shows it: links in the link colour, underlined; the rest in the ink.
    const Color linkColour = Color::rgb(0.9, 0.2, 0.1);
    const auto shown = MessageText::attributed("see https://a.io now", ink, 14, linkColour);
    EXPECT_EQ(runWith(shown, "https://a.io").color, linkColour);
    EXPECT_EQ(runWith(shown, "https://a.io").underline, linkColour);
    EXPECT_EQ(runWith(shown, "see ").color, ink);
    // The underline is an optional colour, and plain text has none.
    EXPECT_FALSE(runWith(shown, "see ").underline);
}

TEST(MessageText, BubbleBodyFillAndCassette) {
    MessagesProvider::Message m;
    m.dir = MessagesProvider::Message::Direction::inbound;
    m.mediaCount = 2;
    // Without text the attachment note stands alone; with text it follows on a line of its own.
    EXPECT_EQ(MessagesThread::text(m).plain, "\U0001F4CE 2 attachments \u2014 open on the phone");
    m.text = "**hi**";
    m.mediaCount = 1;
    const auto body = MessagesThread::text(m);
    EXPECT_EQ(body.plain, "hi\n\U0001F4CE 1 attachment \u2014 open on the phone");
    // The ink is worked out from the bubble's own fill, here the inbound one, so a change of fill
    // can change the text colour too.
    EXPECT_EQ(runWith(body, "hi").color, toColor(Theme::ink(toSRGB(MessagesThread::fill(false)))));

    const auto& palette = Theme::palette();
    EXPECT_EQ(MessagesThread::fill(true), toColor(palette.ground).blendedOr(0.85, toColor(Theme::accent(0))));
    EXPECT_EQ(MessagesThread::fill(false), toColor(palette.ground).blendedOr(0.55, toColor(palette.band)));
    // This switch is static and outlives the test, so it is turned off again at the end. The
    // checks in between are EXPECTs, which let a failing test still get there.
    Theme::cassette = true;
    EXPECT_EQ(MessagesThread::fill(false), toColor(palette.ground).blendedOr(0.16, toColor(palette.band)));
    const auto crt = MessagesThread::text(m);
    EXPECT_TRUE(runWith(crt, "hi").font.isMonospaced());
    EXPECT_DOUBLE_EQ(runWith(crt, "hi").font.pointSize(), 13);
    m.text.clear();
    m.mediaCount = 0;
    EXPECT_TRUE(MessagesThread::text(m).empty());
    Theme::cassette = false;
}

}  // namespace
}  // namespace vorn
