// The voice tool's event lines, the run accumulator, trouble words, capabilities and context lines.
#include <gtest/gtest.h>

#include "VornCore/voice/VoiceStream.h"

namespace vorn {
namespace {

using E = VoiceStream::Event;
using C = E::Case;

// Each sample line goes through VoiceStream::parse and is compared field by field with an expected
// Event, where an empty optional stands for a line that parse rejects. The second test hands
// parsed events to feed and reads the result back from parts, text() and closed, so it relies on
// parse as well. The last test calls the static helpers on plain values and needs no stream
// object.
E event(C kind) { return E{kind}; }

TEST(VoiceStream, ParseTable) {
    auto level = [](double v, bool speech) {
        E e{C::level};
        e.level = v;
        e.speech = speech;
        return e;
    };
    auto withText = [](C kind, std::string text, std::string end = "") {
        E e{kind};
        e.text = std::move(text);
        e.endReason = std::move(end);
        return e;
    };
    E opened{C::open};
    opened.contextDropped = {"Kesp", "fleet"};
    struct Case {
        std::string line;
        std::optional<E> want;
    };
    // A db value maps from -60..0 to 0..1 and is clamped, so -30 gives 0.5 and 6 gives 1. The rms
    // rows fit four times the value, capped at 1: 0.1 gives 0.4. With both present db wins, since
    // rms 0.5 alone would give 1. A blank utterance is still an event, with empty text.
    const Case cases[] = {
        {R"({"event":"level","db":-60})", level(0, false)},
        {R"({"event":"level","db":0,"speech":true})", level(1, true)},
        {R"({"event":"level","db":-90})", level(0, false)},
        {R"({"event":"level","db":6})", level(1, false)},
        {R"({"event":"level","rms":0.1})", level(0.4, false)},
        {R"({"event":"level","rms":0.5})", level(1, false)},
        {R"({"event":"level","db":-30,"rms":0.5})", level(0.5, false)},
        {R"({"event":"level"})", std::nullopt},
        {R"({"event":"level","db":"loud"})", std::nullopt},
        {R"({"event":"utterance","text":"  ","end_reason":"pause"})", withText(C::utterance, "", "pause")},
        {R"({"event":"utterance","text":" what is my battery \n"})", withText(C::utterance, "what is my battery")},
        {R"({"event":"open"})", event(C::open)},
        {R"({"event":"open","context_trim":{"dropped":["Kesp","fleet"]}})", opened},
        {R"({"event":"warning","reason":"clipping"})", withText(C::warning, "clipping")},
        {R"({"event":"wake","phrase":"computer"})", withText(C::wake, "computer")},
        {R"({"event":"wake_rejected","reason":"low"})", withText(C::wakeRejected, "low")},
        {R"({"event":"wake_timeout"})", event(C::wakeTimeout)},
        {R"({"event":"close","reason":"eof"})", withText(C::close, "eof")},
        {R"({"event":"close","reason":7})", withText(C::close, "")},
        {R"({"event":"dance"})", std::nullopt},
        {R"({"event":5})", std::nullopt},
        {R"(["event"])", std::nullopt},
        {"not json", std::nullopt},
        {"{\"event\":\"wake\",\"phrase\":\"\xff\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = VoiceStream::parse(c.line);
        // ASSERT_EQ ends the test on a mismatch, so past it got and want are both set or both
        // empty, and testing got alone covers both dereferences.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.line;
        if (got) {
            EXPECT_EQ(got->kind, c.want->kind) << c.line;
            EXPECT_NEAR(got->level, c.want->level, 1e-9) << c.line;
            EXPECT_EQ(got->text, c.want->text) << c.line;
            EXPECT_EQ(got->endReason, c.want->endReason) << c.line;
            EXPECT_EQ(got->speech, c.want->speech) << c.line;
            EXPECT_EQ(got->contextDropped, c.want->contextDropped) << c.line;
        }
    }
}

TEST(VoiceStream, FeedKeepsUtterancesAndTheLaterClose) {
    VoiceStream s;
    for (const char* line : {R"({"event":"utterance","text":"open"})", R"({"event":"utterance","text":" "})",
                             R"({"event":"close","reason":"a"})", R"({"event":"utterance","text":"the link"})",
                             R"({"event":"close","reason":"b"})", R"({"event":"level","db":-3})"})
        s.feed(*VoiceStream::parse(line));
    // The blank utterance adds no part, while the one that comes after the first close still does.
    EXPECT_EQ(s.parts, (std::vector<std::string>{"open", "the link"}));
    EXPECT_EQ(s.text(), "open the link");
    EXPECT_EQ(s.closed, "b");
}

TEST(VoiceStream, TroubleCapabilitiesAndContext) {
    // Exit status 77 means a blocked microphone even when the reason says eof; the next line gets
    // the same word from the reason alone with status 0.
    EXPECT_EQ(VoiceStream::trouble("eof", 77), "mic_blocked");
    EXPECT_EQ(VoiceStream::trouble("mic_blocked", 0), "mic_blocked");
    EXPECT_EQ(VoiceStream::trouble("eof", 0), std::nullopt);
    EXPECT_EQ(VoiceStream::trouble(std::nullopt, 2), std::nullopt);
    EXPECT_EQ(VoiceStream::trouble(std::nullopt, 15), std::nullopt);
    EXPECT_EQ(VoiceStream::trouble(std::nullopt, 1), "failed(1)");
    EXPECT_EQ(VoiceStream::trouble(std::nullopt, -9), "failed(-9)");
    EXPECT_EQ(VoiceStream::capabilities("usage: listen [--stream] [--levels]"), (VoiceStream::Capabilities{true, true, false}));
    EXPECT_EQ(VoiceStream::capabilities("usage: listen --wake WORD"), (VoiceStream::Capabilities{false, false, true}));
    EXPECT_EQ(VoiceStream::contextLine({"Claude", "claude", "Codex"}, {"Mac"}, 600), "Claude, Codex, Mac");
    // "Claude, Codex" is 6 + 2 + 5 = 13 long and just fits; adding ", Mac" would need 18.
    EXPECT_EQ(VoiceStream::contextLine({"Claude", "claude", "Codex"}, {"Mac"}, 13), "Claude, Codex");
    // Blank names are dropped and the rest trimmed. "Zoë, Mac" has 8 characters but 9 bytes in
    // UTF-8, so it fits the limit by either count.
    EXPECT_EQ(VoiceStream::contextLine({" \t", " Zoë\t"}, {"Mac", "ZOË"}, 9), "Zoë, Mac");
    // A name longer than the limit is left out whole, not cut to its first 3 letters.
    EXPECT_EQ(VoiceStream::contextLine({"Claude"}, {}, 3), "");
}

}  // namespace
}  // namespace vorn
