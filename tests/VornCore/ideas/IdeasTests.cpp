// The ideas file's text form: what reads back, what a write looks like, and the names and texts
// built from ideas.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/ideas/Ideas.h"
#include "support/TestPaths.h"

using namespace vorn;
using namespace std::chrono;

namespace {

// Binary mode keeps line endings as they are on disk, which a byte for byte comparison needs. A
// file that can't be opened reads as an empty string; that renders as a single newline, so the
// comparison with system.md would fail instead of passing on nothing.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/ideas/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One full read and write. Applying it twice shows whether the written form is stable.
std::string rewritten(std::string_view text) { return Ideas::render(Ideas::loaded(text)); }

system_clock::time_point at(long long secs) { return system_clock::time_point(seconds(secs)); }

}  // namespace

TEST(Ideas, AFileTheSystemWroteRendersByteForByte) {
    const std::string text = fixture("system.md");
    EXPECT_EQ(rewritten(text), text);
    const Ideas::Doc doc = Ideas::loaded(text);
    // Stops here on a wrong count, because the lookups below dereference their result. idea()
    // takes an id, not a position.
    ASSERT_EQ(doc.ideas.size(), 4u);
    EXPECT_EQ(doc.preamble, "# Ideas for the app\n\nSome words on top.");
    // The text holds a comment opener of its own, so the metadata has to be taken from the closing
    // comment on the line rather than from the first opener.
    EXPECT_EQ(doc.idea(4)->text, "use <!-- comments");
    EXPECT_EQ(doc.idea(2)->spec, "specs/2-tab-order.md");
    EXPECT_EQ(doc.idea(2)->status, Ideas::Status::promoted);
    EXPECT_EQ(doc.idea(1)->ts, "2026-01-02T03:04:05+01:00");
}

TEST(Ideas, HandWrittenLinesStayWithTheirSection) {
    // The first write may tidy a file edited by hand; the second must find nothing left to change.
    const std::string once = rewritten(fixture("foreign.md"));
    EXPECT_EQ(once, fixture("foreign.rendered.md"));
    EXPECT_EQ(rewritten(once), once);
}

// Each input is written once and compared, then written again. A rule that gave a different result
// on its own output would make the file drift with every save.
TEST(Ideas, ReadingAndWritingEdgeCases) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // An idea's status comes from the section heading, not its mark, so a ticked line under Inbox
    // is written unticked. Ideas are sorted by id ahead of the section's other lines, and equal
    // ids keep their order. Missing or unreadable ids are numbered after the highest one: with b
    // at 3, a becomes 4 and c becomes 5. For repeated tokens the last wins, so id:1 followed by
    // id:9 gives 9. Lines not recognised as ideas are kept as text, and runs of blank lines shrink
    // to one.
    const Case cases[] = {
        {"empty document", "", "\n"},
        {"white space only", "  \n\n\t\n", "\n"},
        {"indented heading is preamble", "  ## Inbox\n- [ ] a  <!--id:1-->\n", "  ## Inbox\n- [ ] a  <!--id:1-->\n"},
        {"other heading belongs to the earlier section",
         "## Done\n- [x] d  <!--id:1-->\n## Later\n- [ ] e  <!--id:2-->\n",
         "## Done\n- [x] d  <!--id:1-->\n- [x] e  <!--id:2-->\n## Later\n"},
        {"heading before the first section is preamble", "## Notes\nhello\n## Inbox\n- [ ] a  <!--id:1-->\n",
         "## Notes\nhello\n\n## Inbox\n- [ ] a  <!--id:1-->\n"},
        {"id that is not decimal gets the next free one",
         "## Inbox\n- [ ] a  <!--id:x7-->\n- [ ] b  <!--id:3-->\n- [ ] c  <!--id:-->\n",
         "## Inbox\n- [ ] b  <!--id:3-->\n- [ ] a  <!--id:4-->\n- [ ] c  <!--id:5-->\n"},
        {"idea without a comment is numbered", "## Inbox\n- [ ]   plain  \n", "## Inbox\n- [ ] plain  <!--id:1-->\n"},
        {"empty text is no idea", "## Inbox\n- [ ]     <!--id:2-->\n", "\n"},
        {"comment inside the text", "## Inbox\n- [ ] use <!-- comments  <!--id:1-->\n",
         "## Inbox\n- [ ] use <!-- comments  <!--id:1-->\n"},
        {"equal ids keep document order", "## Inbox\n- [ ] b  <!--id:2-->\n- [ ] a  <!--id:2-->\n- [ ] c  <!--id:1-->\n",
         "## Inbox\n- [ ] c  <!--id:1-->\n- [ ] b  <!--id:2-->\n- [ ] a  <!--id:2-->\n"},
        {"the mark does not decide the status", "## Inbox\n- [x] a  <!--id:1-->\n", "## Inbox\n- [ ] a  <!--id:1-->\n"},
        {"carriage returns", "## Inbox\r\n- [ ] a  <!--id:1 ts:x-->\r\n", "## Inbox\n- [ ] a  <!--id:1 ts:x-->\n"},
        {"later tokens win, unknown ones go", "## Inbox\n- [ ] a  <!--id:1 who:me id:9 spec:s/a.md-->\n",
         "## Inbox\n- [ ] a  <!--id:9 spec:s/a.md-->\n"},
        {"a section of notes alone keeps its heading", "## Done\nkept\n", "## Done\nkept\n"},
        {"blank lines around a hand-written heading stay",
         "## Inbox\n- [ ] a  <!--id:1-->\n\n## Notes\n\nFirst paragraph.\n\n\nSecond.\n\n\n## Done\n- [x] d  <!--id:2-->\n",
         "## Inbox\n- [ ] a  <!--id:1-->\n\n## Notes\n\nFirst paragraph.\n\nSecond.\n\n## Done\n- [x] d  <!--id:2-->\n"},
        {"a section's own gap is not doubled", "## Inbox\n\n- [ ] a  <!--id:1-->\n\n\n## Done\n\n## Notes\n",
         "## Inbox\n- [ ] a  <!--id:1-->\n\n## Done\n\n## Notes\n"},
        {"capital X and indented ideas are kept as lines", "## Inbox\n- [X] big\n   - [ ] deep  <!--id:4-->\n",
         "## Inbox\n- [X] big\n   - [ ] deep  <!--id:4-->\n"},
    };
    for (const Case& c : cases) {
        const std::string once = rewritten(c.in);
        EXPECT_EQ(once, c.out) << c.name;
        EXPECT_EQ(rewritten(once), once) << c.name << " (second write)";
    }
}

TEST(Ideas, DocOperations) {
    Ideas::Doc doc;
    EXPECT_EQ(doc.nextID(), 1);
    // An idea must fit on one line, so the carriage return and the line feed each become a space,
    // which leaves two between "the" and "tab".
    EXPECT_EQ(doc.add("fix the\r\ntab order", "2026-01-02T03:04:05Z"), 1);
    EXPECT_EQ(Ideas::render(doc), "## Inbox\n- [ ] fix the  tab order  <!--id:1 ts:2026-01-02T03:04:05Z-->\n");
    // Pushing id 7 directly leaves a gap. New ids follow the highest in use, so the next is 8 and
    // not 2.
    doc.ideas.push_back({.id = 7, .text = "later", .status = Ideas::Status::done});
    EXPECT_EQ(doc.add("next", ""), 8);
    EXPECT_TRUE(doc.set(8, Ideas::Status::dropped));
    // An unknown id is reported through the return value: false from set, a null pointer from
    // idea().
    EXPECT_FALSE(doc.set(99, Ideas::Status::done));
    EXPECT_EQ(doc.idea(8)->status, Ideas::Status::dropped);
    EXPECT_EQ(doc.idea(99), nullptr);
    EXPECT_EQ(Ideas::statusFromHeading("## Promoted"), Ideas::Status::promoted);
    // Headings are matched with their exact capitals; a lower-case one doesn't open a section.
    EXPECT_EQ(Ideas::statusFromHeading("## promoted"), std::nullopt);
}

TEST(Ideas, SlugsAndSpecPaths) {
    const std::string letters(200, 'a');
    // Characters outside ASCII letters and digits act as separators, and a run of them gives one
    // dash, so "Déjà" becomes "d-j". Slugs stop at 50 characters and a dash left at the end is
    // removed: 49 b's, a dash and c would be 51, the cut leaves the dash last, and 49 b's remain.
    // The Kelvin literal is split in two because the e of "elvin" would otherwise be read as part
    // of the hex escape.
    const struct {
        std::string text, slug;
    } cases[] = {
        {"Déjà vu: ideas", "d-j-vu-ideas"},
        {"De\xCC\x81ja\xCC\x80 vu", "d-j-vu"},  // decomposed accents are one character each
        {" - -  - ", ""},
        {letters, std::string(50, 'a')},
        {std::string(49, 'b') + " c", std::string(49, 'b')},
        {"Fix THE Tab-Order!", "fix-the-tab-order"},
        {"\xE2\x84\xAA" "elvin", "kelvin"},  // the Kelvin sign lower-cases to an ASCII k
    };
    for (const auto& c : cases) EXPECT_EQ(Ideas::slugify(c.text), c.slug) << c.text;
    EXPECT_EQ(Ideas::specPath(7, "Faster drawer"), "specs/7-faster-drawer.md");
    // An empty slug drops its dash too, giving specs/3.md rather than specs/3-.md.
    EXPECT_EQ(Ideas::specPath(3, " - "), "specs/3.md");
    EXPECT_EQ(Ideas::specPath(4, letters).size(), std::string("specs/4-.md").size() + 50);
}

TEST(Ideas, AgesAtEveryBoundary) {
    const auto now = at(1767323045);  // 2026-01-02T03:04:05Z
    // Ages round down to the largest whole unit, so 3599 seconds is 59m. Days are the largest
    // unit, and a time in the future reads as now.
    const struct {
        long long back;
        const char* age;
    } cases[] = {{-30, "now"}, {0, "now"}, {59, "now"}, {60, "1m"}, {3599, "59m"}, {3600, "1h"},
                 {86399, "23h"}, {86400, "1d"}, {86400 * 40 + 5, "40d"}};
    // The stamp is written one hour east of UTC while now is an absolute time, so an age that
    // ignored the offset would be an hour out.
    for (const auto& c : cases)
        EXPECT_EQ(Ideas::age(Ideas::stamp(now - seconds(c.back), 3600), now), c.age) << c.back;
    // Text that isn't a date gives an empty age, which callers can leave out.
    EXPECT_EQ(Ideas::age("yesterday", now), "");
    EXPECT_EQ(Ideas::age("", now), "");
    // A fraction of a second does not round an age up.
    EXPECT_EQ(Ideas::age("2026-01-02T03:03:05.001Z", now), "now");
}

TEST(Ideas, DateForms) {
    const auto base = at(1767323045);
    // A zone is required, and its offset is subtracted to reach UTC: 03:04:05+01:00 is one hour
    // before base, while -02:30 is two and a half hours after it. Fractions are cut to
    // milliseconds, so .1234567 counts as 123, but a point with no digits is refused. Impossible
    // days, a space in place of the T and trailing characters are refused as well.
    const struct {
        const char* text;
        std::optional<system_clock::time_point> when;
    } cases[] = {
        {"2026-01-02T03:04:05Z", base},
        {"2026-01-02T03:04:05.123+01:00", base - hours(1) + milliseconds(123)},
        {"2026-01-02T03:04:05.1234567+01:00", base - hours(1) + milliseconds(123)},
        {"2026-01-02T03:04:05.5-02:30", base + hours(2) + minutes(30) + milliseconds(500)},
        {"2026-01-02T03:04:05", std::nullopt},
        {"2026-01-02T03:04:05.Z", std::nullopt},
        {"2026-02-30T03:04:05Z", std::nullopt},
        {"2026-01-02 03:04:05Z", std::nullopt},
        {"9999-01-02T03:04:05Z", std::nullopt},  // beyond what the clock holds
        {"2026-01-02T03:04:05Z ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Ideas::date(c.text), c.when) << c.text;
    // The strict form still accepts an offset; what it refuses is a fraction of a second.
    EXPECT_EQ(Ideas::strictDate("2026-01-02T03:04:05.123Z"), std::nullopt);
    EXPECT_EQ(Ideas::strictDate("2026-01-02T04:04:05+01:00"), base);
}

TEST(Ideas, StampsAndDaysInTheGivenZone) {
    const auto t = at(1767323045);
    EXPECT_EQ(Ideas::stamp(t, 0), "2026-01-02T03:04:05Z");
    // The zone is an offset in seconds: 5 * 3600 + 1800 is five and a half hours, which moves
    // 03:04 to 08:34. An offset of zero is written as Z.
    EXPECT_EQ(Ideas::stamp(t, 5 * 3600 + 1800), "2026-01-02T08:34:05+05:30");
    EXPECT_EQ(Ideas::stamp(t, -4 * 3600), "2026-01-01T23:04:05-04:00");
    EXPECT_EQ(Ideas::stamp(t + milliseconds(999), 0), "2026-01-02T03:04:05Z");
    // The same instant falls on different days: four hours west of UTC it is still 23:04 on
    // January 1.
    EXPECT_EQ(Ideas::day(t, -4 * 3600), "2026-01-01");
    EXPECT_EQ(Ideas::day(t, 0), "2026-01-02");
    EXPECT_EQ(Ideas::date(Ideas::stamp(t, -4 * 3600)), t);
}

// These texts are compared in full, so any change of wording has to be made here too. The last
// argument of handMessage picks the closing instruction: "next" queues the idea behind current
// work, "context" offers it as background.
TEST(Ideas, TextsForAgentsAndSpecs) {
    Ideas::Idea idea{.id = 7, .text = "faster drawer", .status = Ideas::Status::inbox};
    EXPECT_EQ(Ideas::handMessage(idea, "/src/app", "next"),
              "THOUGHT #7 (from the idea queue, /src/app/.drane/IDEAS.md): \"faster drawer\". Take this up once your "
              "current work is done; confirm the plan with me before building.");
    // A spec path is stored relative to the .drane folder, and the messages join it to the project
    // root. Without a spec, as in the call above, the sentence about it is left out.
    idea.spec = "specs/7-faster-drawer.md";
    EXPECT_EQ(Ideas::handMessage(idea, "/src/app", "context"),
              "THOUGHT #7 (from the idea queue, /src/app/.drane/IDEAS.md): \"faster drawer\". The worked-up spec: "
              "/src/app/.drane/specs/7-faster-drawer.md \u2014 read it first. Context for what you're doing now, not a "
              "new task: fold it in where it fits and ask before acting on it.");
    EXPECT_EQ(Ideas::partnerKickoff(idea, "/src/app"),
              "Idea #7: \"faster drawer\". Its spec is /src/app/.drane/specs/7-faster-drawer.md (a scaffold if nobody "
              "has worked it yet). Read it and the code it touches, draft what you can into the spec, then tell me in a "
              "few lines what you drafted and the questions you need answered.");
    EXPECT_EQ(Ideas::scaffold(7, "faster drawer", "2026-01-02"),
              "# faster drawer\n\n**Promoted from:** idea #7 \u00B7 2026-01-02\n**Status:** draft spec \u2014 fill in "
              "the sections below, then refine into a plan.\n\n## Goal\n\n## Background / what exists\n\n## "
              "Approaches\n\n## Design\n\n## Non-goals\n");
    // The prompt is pinned at its two ends alone; the text between them can change without failing
    // here.
    EXPECT_TRUE(Ideas::partnerPrompt().starts_with("You are a design partner in Vorn's THOUGHTS drawer"));
    EXPECT_TRUE(Ideas::partnerPrompt().ends_with("Never hand work to other agents yourself."));
    EXPECT_EQ(Ideas::file("/src/app"), "/src/app/.drane/IDEAS.md");
}

TEST(Ideas, OnlySpecPathsInsideTheSpecsFolderMayBeOpened) {
    // A path has to begin with specs/ and stay below it. The prefix alone isn't enough:
    // specs/../../x starts correctly and then climbs out, and specs/.. names the parent folder.
    // Subfolders are accepted; absolute and empty paths are not.
    const struct {
        const char* path;
        bool safe;
    } cases[] = {{"specs/7-a.md", true},      {"specs/sub/7.md", true}, {"../../x", false},
                 {"specs/../../x", false},     {"/etc/passwd", false},   {"notes/7.md", false},
                 {"specs/..", false},          {"", false}};
    for (const auto& c : cases) EXPECT_EQ(Ideas::safeSpecPath(c.path), c.safe) << c.path;
}
