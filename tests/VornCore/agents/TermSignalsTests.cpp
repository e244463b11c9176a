/*
 * Feeds terminal output to a scanner that keeps its state between chunks, and compares the events
 * it returns: notifications, bare sequence codes and bells. Bytes of an unfinished sequence stay
 * pending until a BEL or ESC backslash ends it, so one sequence may span several scan calls on the
 * same object. The tables therefore use a new scanner for each case, while the chunk tests reuse
 * one. The last test covers the separate rule that merges the holder's state word with the agent's
 * into the word shown.
 */
#include <gtest/gtest.h>

#include "VornCore/agents/TermSignals.h"
#include "VornCore/agents/TermState.h"

namespace vorn {
namespace {

using Event = TermSignals::Event;

TEST(TermSignals, RecognisesSequencesAndBells) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<Event> events;
    };
    const std::string E = "\x1b", B = "\x07", ST = "\x1b\\";
    // A BEL that closes a sequence is its terminator and yields no bell event, so two in a row
    // after "]2;x" give one code and one bell. The sequence "[31m" opens nothing here, so the BEL
    // after it does ring. Code 9 is a notification unless its text begins with "4;", the progress
    // form, which yields just the code.
    const Case cases[] = {
        {"notification 9", E + "]9;Build finished" + B, {Event::notify(9, "Build finished")}},
        {"progress report", E + "]9;4;1;50" + B, {Event::oscCode(9)}},
        {"777 notify keeps title and body", E + "]777;notify;Title;Body" + ST, {Event::notify(777, "Title;Body")}},
        {"777 other", E + "]777;other" + ST, {Event::oscCode(777)}},
        {"99 keeps metadata", E + "]99;i=1:d=0;Hi" + B, {Event::notify(99, "i=1:d=0;Hi")}},
        {"window title", E + "]0;title" + B, {Event::oscCode(0)}},
        {"no number", E + "]" + B, {Event::oscCode(-1)}},
        {"signed code", E + "]+9;x" + B, {Event::notify(9, "x")}},
        {"letters after digits", E + "]9a;x" + B, {Event::oscCode(-1)}},
        {"bare 9", E + "]9" + B, {Event::notify(9, "")}},
        {"bell outside", "a" + B + "b", {Event::bell()}},
        {"bell inside ends the sequence", E + "]2;x" + B + B, {Event::oscCode(2), Event::bell()}},
        {"double escape opens", E + E + "]9;x" + B, {Event::notify(9, "x")}},
        {"control sequence", E + "[31m" + B, {Event::bell()}},
        {"escape inside stays text", E + "]9;a" + E + "b" + B, {Event::notify(9, "a\x1b" "b")}},
        {"invalid UTF-8 replaced", E + "]9;\xff" + B, {Event::notify(9, "\xEF\xBF\xBD")}},
    };
    for (const auto& c : cases) {
        TermSignals s;
        EXPECT_EQ(s.scan(c.input), c.events) << c.name;
        // Matching events are not enough: a scanner left inside a sequence would swallow the next
        // chunk's plain output.
        EXPECT_EQ(s.state(), TermSignals::State::ground) << c.name;
    }
}

// The holder reads its child's sequences by the same rules; these payloads are its table.
TEST(TermSignals, PayloadsReadLikeTheHolderDoes) {
    // The number is read as signed 64-bit decimal, with leading zeros allowed. No digits, other
    // characters or overflow give -1, so 9223372036854775807 passes and one more does not. A
    // payload of "-1" gives the same event as an unreadable number. For 777 the prefix must be the
    // whole "notify;", while a 9 or 99 without a semicolon is a notification with empty text.
    const std::pair<std::string, Event> cases[] = {
        {"9;4;", Event::oscCode(9)},
        {"9;4", Event::notify(9, "4")},
        {"9;", Event::notify(9, "")},
        {"99", Event::notify(99, "")},
        {"777;notify;", Event::notify(777, "")},
        {"777;notify", Event::oscCode(777)},
        {"777;other;x", Event::oscCode(777)},
        {"133;A", Event::oscCode(133)},
        {"009;x", Event::notify(9, "x")},
        {"-1;x", Event::oscCode(-1)},
        {"abc;x", Event::oscCode(-1)},
        {";x", Event::oscCode(-1)},
        {"9 ;x", Event::oscCode(-1)},
        {"+", Event::oscCode(-1)},
        {"4294967296;x", Event::oscCode(4294967296)},
        {"9223372036854775807", Event::oscCode(INT64_MAX)},
        {"9223372036854775808;x", Event::oscCode(-1)},
        {"-9223372036854775808", Event::oscCode(INT64_MIN)},
        {"-9223372036854775809", Event::oscCode(-1)},
    };
    for (const auto& [payload, event] : cases) {
        TermSignals s;
        EXPECT_EQ(s.scan("\x1b]" + payload + "\x07"), std::vector<Event>{event}) << payload;
    }
}

TEST(TermSignals, SequenceCutBetweenChunks) {
    TermSignals s;
    EXPECT_TRUE(s.scan("\x1b]9").empty());
    // The code itself is cut in two, so it must not be judged before the payload is complete: 9
    // and 9 join to 99.
    EXPECT_EQ(s.scan("9;done\x07"), std::vector<Event>{Event::notify(99, "done")});
    EXPECT_TRUE(s.scan("").empty());
    // Cut between ESC and the backslash of the terminator.
    EXPECT_TRUE(s.scan("\x1b]9;x\x1b").empty());
    // The ESC that ended the previous chunk must be remembered, or this backslash would count as
    // text and the sequence would stay open.
    EXPECT_EQ(s.scan("\\"), std::vector<Event>{Event::notify(9, "x")});
}

TEST(TermSignals, LongSequenceKeepsOnlyItsFirst4096Bytes) {
    TermSignals s;
    std::string body(10000, 'a');
    auto events = s.scan("\x1b]9;" + body + "\x07");
    ASSERT_EQ(events.size(), 1u);
    // The limit counts the whole payload, including the "9;" in front, so 4094 bytes of text
    // remain. The sequence still ends normally and the excess is dropped.
    EXPECT_EQ(events[0].text.size(), 4096u - 2);
    // One escape pair may take the buffer one byte past the limit, never further.
    TermSignals t;
    // At 4095 bytes there is still room, so ESC and q go in together and make 4097. The next pair
    // finds the buffer full and is dropped whole. No terminator follows, so the payload can still
    // be read from pending.
    t.scan("\x1b]" + std::string(4095, 'b') + "\x1bq\x1br");
    EXPECT_EQ(t.pending().size(), 4097u);
}

TEST(TermState, CombinesHolderAndAgentWords) {
    using O = std::optional<std::string>;
    struct Case {
        O held, claude;
        std::string shown;
    };
    // The holder's "exited" beats every agent word here, and its "waiting" survives an agent's
    // "idle". Otherwise a non-empty agent word wins, with "busy" shown as "working". A missing or
    // empty agent word falls back to the holder's, and two missing words read "idle".
    const Case cases[] = {
        {"exited", "busy", "exited"},   {O{}, O{}, "idle"},         {"waiting", "idle", "waiting"},
        {"working", "idle", "idle"},    {"working", "compacting", "compacting"},
        {"working", "", "working"},     {"idle", "waiting", "waiting"}, {"idle", "busy", "working"},
        {"working", O{}, "working"},    {O{}, "idle", "idle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TermState::shown(c.held, c.claude), c.shown)
            << c.held.value_or("<none>") << " / " << c.claude.value_or("<none>");
}

}  // namespace
}  // namespace vorn
