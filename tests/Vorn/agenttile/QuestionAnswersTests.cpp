// A digit answer to a terminal agent's question is checked 1.2 s later: when the question's picker is
// still on its screen the answer did not take, and the screen's own keys are offered instead.
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "VornCore/agents/ScreenPicker.h"
#include "Vorn/agenttile/ManualTile.h"
#include "Vorn/agenttile/StreamView.h"

namespace vorn {
namespace {

// One waiting tab with an open question. Both hooks capture the fixture and read its fields when
// called, so a test changes what the agent does by setting keysLand or screen, even after
// prepare().
struct AnswersStuckCheck : test::ManualTile {
    std::vector<Bytes> keys;
    bool keysLand = true;
    // Counts screen reads, which shows whether the delayed check ran as far as looking at the
    // screen.
    int reads = 0;
    // Empty means the screen can't be read.
    std::optional<std::string> screen;

    void SetUp() override {
        ManualTile::SetUp();
        prepare();
    }
    // Kept apart from SetUp because tab, hooks and question all hang on the tile: after each
    // remake() this has to run again.
    void prepare() {
        auto& tab = add("FIX", AgentHost::holder("0a1b2c3d"), 4242);
        tab.state = "waiting";
        // The keys are noted before the result is returned, so a failed delivery still shows up in
        // keys.
        tile->onKeysHolder = [this](const std::string&, const Bytes& b) {
            keys.push_back(b);
            return keysLand;
        };
        tile->onScreenHolder = [this](const std::string&) {
            ++reads;
            return screen;
        };
        AgentStream::Item ask;
        ask.id = "q1";
        ask.kind = AgentStream::Kind::ask;
        ask.tag = "ASK";
        ask.text = "Which one?";
        ask.options = {"Alpha", "Beta"};
        ask.open = true;
        tile->stream->items = {ask};
    }
};

// Each case answers, stops the clock just short of the check, then steps over it and looks at the
// marked question, the placeholder, the prompt and the log.
TEST_F(AnswersStuckCheck, PickerStillUpAfterTheDigitOffersTheScreenKeys) {
    // The stuck screen still lists the numbered options; the other one has the same pointer sign
    // but no options after it, so the sign alone must not count as a picker.
    const std::string stillUp = "Which one?\n\u276F 1. Alpha\n  2. Beta\nEnter to select \u00B7 Esc to cancel";
    const std::string moved = "Thanks, going with Beta.\n\u276F ";
    struct Case {
        std::string name;
        std::optional<std::string> screen;
        bool keysLand;
        bool tabGone;
        bool stuck;
        std::string placeholder;
        int reads;
    };
    const Case cases[] = {
        {"picker still up", stillUp, true, false, true, "THAT DIDN'T TAKE \u00B7 USE \u2191 \u2193 \u21B5 BELOW", 1},
        {"answer took", moved, true, false, false, "ANSWERED \u00B7 OPTION 2", 1},
        {"screen unreadable", std::nullopt, true, false, false, "ANSWERED \u00B7 OPTION 2", 1},
        {"keys not delivered", stillUp, false, false, false, "ANSWER FAILED", 0},
        {"tab gone before the check", stillUp, true, true, false, "ANSWERED \u00B7 OPTION 2", 0},
    };
    // A new tile per case keeps a stuck mark or placeholder from reaching the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remake();
        prepare();
        keys.clear();
        reads = 0;
        // The log runs on through all cases, so the search below starts at this length and sees
        // only what this case wrote.
        const size_t logged = log().size();
        screen = c.screen;
        keysLand = c.keysLand;
        // The index counts from 0 and the key from 1: index 1 is Beta, sent as the digit 2 and
        // shown as OPTION 2.
        tile->answers().answer(1);
        ASSERT_EQ(keys, std::vector<Bytes>{Bytes{'2'}});
        // The tab goes after the key was sent but before the check, which then has no screen to
        // read.
        if (c.tabGone) tile->sessions.clear();
        later(1.1);
        EXPECT_EQ(reads, 0) << "not checked before 1.2 s";
        later(0.1);
        // Zero reads for undelivered keys: that answer has already failed, so there is nothing to
        // check.
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(tile->screenPrompts().askStuckID, c.stuck ? std::optional<std::string>("q1") : std::nullopt);
        EXPECT_EQ(tile->placeholder, c.placeholder);
        EXPECT_EQ(tile->stream->prompt() && tile->stream->prompt()->tag == "SCREEN", c.stuck);
        EXPECT_EQ(log().find("answer digit 2 didn't land", logged) != std::string::npos, c.stuck);
    }
}

// Once the question is known to be stuck it no longer hides the screen's picker.
TEST_F(AnswersStuckCheck, AStuckQuestionLetsTheScreenPickerShow) {
    tile->sessions[0].state = "waiting";
    const std::string picker = "Which one?\n\u276F 1. Alpha\n  2. Beta\nEnter to confirm \u00B7 Esc to cancel";
    auto found = ScreenPicker::parse(picker);
    ASSERT_TRUE(found);
    tile->screenPrompts().showPicker(found, tile->sessions[0], picker);
    EXPECT_FALSE(tile->stream->prompt() && tile->stream->prompt()->tag == "PICK") << "the open question is in the way";
    // Set by hand in place of the timed check. The value must be the id of the open question.
    tile->screenPrompts().askStuckID = "q1";
    tile->screenPrompts().showPicker(found, tile->sessions[0], picker);
    ASSERT_TRUE(tile->stream->prompt());
    EXPECT_EQ(tile->stream->prompt()->tag, "PICK");
    // The labels are put in capitals, and a cancel row is added after the two options read from
    // the screen.
    EXPECT_EQ(tile->stream->prompt()->options, (std::vector<std::string>{"ALPHA", "BETA", "ESC \u00B7 CANCEL"}));
}

}  // namespace
}  // namespace vorn
