// The pure parts of the desk's verbs: numbers and words, show's arguments, feedback drafts, the
// sessions report, arrange's column dealing, and the ring's trace and render words.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "VornCore/control/ArrangeColumns.h"
#include "VornCore/control/FeedbackDraft.h"
#include "VornCore/control/RingWords.h"
#include "VornCore/control/SessionReport.h"
#include "VornCore/control/ShowArguments.h"
#include "VornCore/control/VerbWords.h"

namespace vorn {
namespace {

using json = nlohmann::json;

// The whole text has to be a finite number. strtod alone would be too generous here: it reads nan,
// inf and 0x10, skips a leading space and stops quietly before the s of 1.5s. 1e999 is well formed
// but too large for a double, so it is refused like a written infinity.
TEST(PerfVerbs, OneDecimalReaderRefusesNonFiniteAndJunk) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5}, {"60", 60.0}, {"+2", 2.0}, {"-1.25", -1.25}, {"1e2", 100.0}, {"nan", std::nullopt},
        {"NaN", std::nullopt}, {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"1e999", std::nullopt},
        {"", std::nullopt}, {"0x10", std::nullopt}, {"1.5s", std::nullopt}, {" 1", std::nullopt}, {"+", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(VerbWords::decimal(text), want) << text;
    EXPECT_EQ(VerbWords::whole("-7"), -7);
    // The digits are fine but the value does not fit, and the result is nothing rather than a
    // value clamped to the limit.
    EXPECT_EQ(VerbWords::whole("99999999999999999999"), std::nullopt) << "past the 64-bit range";
    EXPECT_EQ(VerbWords::whole("1.0"), std::nullopt);
}

TEST(VideoTile, FirstCharactersNeverCutsASequence) {
    // The limit counts characters, not bytes: 79 letters and one two-byte character make 80
    // characters in 81 bytes. A cut at 80 bytes would split that character in half.
    std::string text(79, 'a');
    text += "\u00e9\u00e9";  // two 2-byte characters straddling the 80th place
    EXPECT_EQ(VerbWords::firstCharacters(text, 80), std::string(79, 'a') + "\u00e9");
    EXPECT_EQ(VerbWords::firstCharacters("\u2014\u2014", 1), "\u2014");
    // E2 80 are the first two bytes of a three-byte sequence. The limit of 5 is not reached, so
    // the tail goes because it is incomplete, not because of the length.
    EXPECT_EQ(VerbWords::firstCharacters("ab\xE2\x80", 5), "ab") << "a sequence cut short at the end is dropped";
}

TEST(ShowCommand, ArgumentTable) {
    using A = ShowArguments::Action;
    // pathOrRefusal holds the expected path for a show and the expected message for a refusal; for
    // the other actions it is not compared. The defaults for placement and anchors are what a show
    // gets when no flag sets them.
    struct Case {
        std::vector<std::string> words;
        A action;
        std::string pathOrRefusal;
        DocPlacement placement = DocPlacement::right;
        std::vector<int32_t> anchors = {};
    };
    // Close, recent and back win over a path in the same words. An unknown placement is consumed
    // and leaves the default, right, whereas a flag with no value after it is refused. Of several
    // paths the first counts, and a repeated --anchors replaces the earlier list, so 1,2 and then
    // 3 gives just 3. Bad entries in a list are skipped one by one: 99999999999 does not fit 32
    // bits, yet the 5 after it stays. In the last row below belongs to the flag, which leaves no
    // path and so gives the usage text.
    const Case cases[] = {
        {{}, A::refused, ShowArguments::usage},
        {{"--close", "notes.md"}, A::close, ""},
        {{"notes.md", "--recent"}, A::recent, ""},
        {{"--back"}, A::back, ""},
        {{"notes.md", "--placement"}, A::refused, "--placement needs right|left|below|above"},
        {{"notes.md", "--anchors"}, A::refused, "--anchors needs a pid list"},
        {{"notes.md", "--placement", "sideways"}, A::show, "notes.md"},
        {{"notes.md", "--placement=left"}, A::show, "notes.md", DocPlacement::left},
        {{"--placement", "above", "a.md", "b.md"}, A::show, "a.md", DocPlacement::above},
        {{"--anchors", "12,x,,34", "notes.md"}, A::show, "notes.md", DocPlacement::right, {12, 34}},
        {{"--anchors=1,2", "--anchors=3", "n.md"}, A::show, "n.md", DocPlacement::right, {3}},
        {{"--anchors=99999999999,5", "n.md"}, A::show, "n.md", DocPlacement::right, {5}},
        {{"-x", "notes.md"}, A::refused, "unknown flag '-x'"},
        {{"--placement", "below"}, A::refused, ShowArguments::usage},
    };
    for (const auto& c : cases) {
        auto got = ShowArguments::parse(c.words);
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(got.action, c.action);
        if (c.action == A::refused) EXPECT_EQ(got.refusal, c.pathOrRefusal);
        // Path, placement and anchors have a defined expectation only for a show.
        if (c.action != A::show) continue;
        EXPECT_EQ(got.path, c.pathOrRefusal);
        EXPECT_EQ(got.placement, c.placement);
        EXPECT_EQ(got.anchors, c.anchors);
    }
    EXPECT_TRUE(isStacked(DocPlacement::below) && isFirst(DocPlacement::above) && !isFirst(DocPlacement::right));
}

TEST(FeedbackReview, DraftTable) {
    struct Case {
        std::string argument;
        std::string refusal;  // "" for a draft
        FeedbackDraft::Kind kind = FeedbackDraft::Kind::bug;
        std::string title = "";
        std::string via = "an agent";
    };
    // The argument has to be a JSON object, and after that only the title can refuse a draft. The
    // title is trimmed first, line breaks included, so one made of blanks counts as missing, as
    // does the number 7. The other fields fall back instead: type is matched without regard to
    // case and becomes bug when unknown, and an empty or non-string via becomes "an agent".
    const Case cases[] = {
        {"", "feedback-review: expected a JSON draft"},
        {"{\"title\":", "feedback-review: expected a JSON draft"},
        {"[1]", "feedback-review: expected a JSON draft"},
        {"{\"type\":\"bug\"}", "feedback-review: a draft needs a title"},
        {"{\"title\":\"   \\n\"}", "feedback-review: a draft needs a title"},
        {"{\"title\":7}", "feedback-review: a draft needs a title"},
        {"{\"title\":\"  Crash on wake  \"}", "", FeedbackDraft::Kind::bug, "Crash on wake"},
        {"{\"title\":\"t\",\"type\":\"FEATURE\"}", "", FeedbackDraft::Kind::feature, "t"},
        {"{\"title\":\"t\",\"type\":\"Comment\",\"via\":\"codex\"}", "", FeedbackDraft::Kind::comment, "t", "codex"},
        {"{\"title\":\"t\",\"type\":\"idea\",\"via\":\"\"}", "", FeedbackDraft::Kind::bug, "t"},
        {"{\"title\":\"t\",\"via\":3,\"body\":[1]}", "", FeedbackDraft::Kind::bug, "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        auto draft = FeedbackDraft::parse(c.argument);
        // A refused row has no draft to read, so the loop moves on before the field checks.
        if (!c.refusal.empty()) {
            ASSERT_FALSE(draft);
            EXPECT_EQ(draft.error(), c.refusal);
            continue;
        }
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->kind, c.kind);
        EXPECT_EQ(draft->title, c.title);
        EXPECT_EQ(draft->via, c.via);
        // No row supplies a usable body: it is either absent or, in the last row, an array, and
        // both must give an empty text.
        EXPECT_EQ(draft->body, "");
    }
}

TEST(SessionReport, RowsWithAndWithoutHolderRowsAndDates) {
    SessionLedger::Entry plain;
    plain.sessionId = "s-1";
    plain.name = "vorn";
    plain.cwd = "/work/vorn";
    plain.pid = 41;
    // Times here are seconds counted from the start of 2001, not from 1970, so 0 is a real date
    // and not a missing one.
    plain.lastSeen = 0;  // 2001-01-01T00:00:00Z
    SessionLedger::Entry dated = plain;
    dated.sessionId = "s-2";
    dated.title = "fix the rail";
    // One day plus 3661.7 seconds, which is 1 h 1 min 1.7 s; the report must drop the fraction.
    dated.goneAt = 86400 + 3661.7;
    dated.lostInRestart = 60;

    // No holder list at all, as opposed to a list without a matching row; both give a null holder.
    json none = SessionReport::rows({plain}, std::nullopt);
    ASSERT_EQ(none.size(), 1u);
    // The key count stays at nine because unset values are still written, as empty strings for the
    // session's own fields.
    EXPECT_EQ(none[0].size(), 9u);
    EXPECT_EQ(none[0]["title"], "");
    EXPECT_EQ(none[0]["gone_at"], "");
    EXPECT_EQ(none[0]["lost_in_restart"], "");
    EXPECT_EQ(none[0]["last_seen"], "2001-01-01T00:00:00Z");
    EXPECT_TRUE(none[0]["holder"].is_null());

    HolderRecovery::Row row;
    row.id = "1f";
    row.lane = "claude";
    // This is what ties the row to a session: it equals the session_id of the second entry, while
    // the row's own id, 1f, plays no part in the match.
    row.agentSessionId = "s-2";
    row.lost = HolderRecovery::Lost::crash;
    row.lostAt = 120;
    row.resumable = true;
    json both = SessionReport::rows({plain, dated}, std::vector<HolderRecovery::Row>{row});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["session_id"], "s-1") << "the recovery list's order";
    EXPECT_TRUE(both[0]["holder"].is_null()) << "no row for this session";
    EXPECT_EQ(both[1]["title"], "fix the rail");
    EXPECT_EQ(both[1]["gone_at"], "2001-01-02T01:01:01Z") << "whole seconds";
    EXPECT_EQ(both[1]["lost_in_restart"], "2001-01-01T00:01:00Z");
    // Inside the holder object unset values are null, not empty strings as in the outer fields.
    // lost_at is 120 seconds after the start of 2001, hence 00:02:00.
    EXPECT_EQ(both[1]["holder"], json({{"id", "1f"},
                                       {"lane", "claude"},
                                       {"source", nullptr},
                                       {"lost", "crash"},
                                       {"lost_at", "2001-01-01T00:02:00Z"},
                                       {"resumable", true},
                                       {"reason", nullptr}}));
}

TEST(ArrangeCommand, SidesAndDwindleColumns) {
    // Slot by slot as the master-centre layout fills its stacks; a used-up side hands over.
    EXPECT_EQ(ArrangeColumns::sides({1, 2}, {3}), (std::vector<WindowID>{1, 3, 2}));
    EXPECT_EQ(ArrangeColumns::sides({}, {3, 4}), (std::vector<WindowID>{3, 4}));
    EXPECT_EQ(ArrangeColumns::sides({1, 2, 5}, {}), (std::vector<WindowID>{1, 2, 5}));
    // One left, two right, five others: left takes others 1, 2 and 4; right 3 and 5.
    auto columns = ArrangeColumns::dealOthers({10}, {}, {20, 21}, {1, 2, 3, 4, 5});
    // Each window goes to the shorter column, and a tie goes left. The columns start at 1 and 2:
    // window 1 goes left (2 and 2), 2 left on the tie (3 and 2), 3 right (3 and 3), 4 left on the
    // tie (4 and 3) and 5 right (4 and 4).
    EXPECT_EQ(columns.left, (std::vector<WindowID>{10, 1, 2, 4}));
    EXPECT_EQ(columns.right, (std::vector<WindowID>{20, 21, 3, 5}));
}

TEST(RingFilesVerbs, TraceAndRenderWords) {
    // A word gives a point when exactly two finite numbers remain after empty pieces are dropped:
    // ",7,,8," becomes 7 and 8, while "3,4,5" has one too many and "inf,1" is not finite. Words
    // that fail are skipped without an error.
    auto points = RingWords::tracePoints({"trace", "main", "1,2", "nope", "3,4,5", ",7,,8,", "inf,1", "-1.5,2e1"}, 2);
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{1, 2}, {7, 8}, {-1.5, 20}}));

    auto fire = RingWords::render({"render", "/tmp/r.png", "--frame", "fire:0.5"});
    ASSERT_TRUE(fire);
    ASSERT_TRUE(fire->frame);
    EXPECT_EQ(fire->frame->kind, RingWords::Frame::Kind::fire);
    EXPECT_EQ(fire->frame->slot, 0) << "the fourth word, fire:0.5, is no number";
    EXPECT_EQ(fire->frame->progress, 0.5);
    EXPECT_EQ(fire->path, "/tmp/r.png");
    EXPECT_FALSE(fire->name);

    // The word 3 serves twice, as the slot of the render and as the slot of the frame. Progress 1
    // is accepted here, so the upper end of the range is included.
    auto slot = RingWords::render({"render", "/tmp/r.png", "main", "3", "--frame", "fire:1", "--motion", "crt"});
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->frame->slot, 3);
    EXPECT_EQ(slot->cassette, true);
    EXPECT_EQ(slot->name, "main");
    EXPECT_EQ(slot->slot, 3);

    // A bad frame refuses the whole command instead of rendering without it: progress past 1, no
    // progress, an unknown kind, a progress that is not a number, and no value at all.
    for (const auto& bad : {std::vector<std::string>{"render", "/p", "--frame", "fire:1.5"},
                            std::vector<std::string>{"render", "/p", "--frame", "fire"},
                            std::vector<std::string>{"render", "/p", "--frame", "spin:0.5"},
                            std::vector<std::string>{"render", "/p", "--frame", "hide:nan"},
                            std::vector<std::string>{"render", "/p", "--frame"}})
        EXPECT_EQ(RingWords::render(bad).error(), RingWords::frameUsage);
    EXPECT_EQ(RingWords::render({"render"}).error(), RingWords::renderUsage);
    auto dangling = RingWords::render({"render", "/p", "--motion"});
    ASSERT_TRUE(dangling);
    EXPECT_FALSE(dangling->cassette) << "a last --motion changes nothing";
    EXPECT_EQ(dangling->name, "--motion");
    EXPECT_EQ(RingWords::render({"render", "/p", "--motion", "iris"})->cassette, false);
}

}  // namespace
}  // namespace vorn
