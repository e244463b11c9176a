// The terminal tile's views with real holders (`vorn-zire` beside the tests) in a private short
// home: keys typed into the terminal view reach the shell and its echo comes back, a selection
// copied with ⌘C and pasted with ⌘V arrives as input, a resized frame resizes the session's
// terminal, the agent's dimmed suggestion is read as the ghost, and the tile draws the screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Layer.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/control/TermCommand.h"
#include "Vorn/agents/VornTerminalView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/text/UnicodeText.h"
#include "tests/Vorn/agents/ScriptedAgentDesk.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

struct TermTileView : ManagerDesk {
    ScopedEnv sessionsEnv{"VORN_SESSIONS_DIR", std::nullopt};
    std::vector<std::string> started;

    TermTileView() {
        makeManager();
        deskAgents(*wm).holders->agentDesk = std::make_shared<ScriptedAgentDesk>();
    }
    ~TermTileView() override {
        for (const auto& id : started) TermCommand::run(deskAgents(*wm), {"kill", id});
        for (const auto& id : started)
            eventually([&] { return !Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock"); }, 5,
                       [this] { loop.runOnce(0.01); });
        deskAgents(*wm).holders->terms.clear();
        // The manager goes before the sessions folder's variable is restored, as it was made after it.
        wm.reset();
    }
    bool until(const std::function<bool()>& p, double seconds = 10) {
        return eventually(p, seconds, [this] { loop.runOnce(0.01); });
    }
    std::shared_ptr<TermTile> start(std::vector<std::string> command) {
        std::vector<std::string> words{"new", "--"};
        words.insert(words.end(), command.begin(), command.end());
        CommandResult r = TermCommand::run(deskAgents(*wm), words);
        json made = json::parse(r.data, nullptr, false);
        if (!made.is_object() || !made.contains("id")) {
            ADD_FAILURE() << r.data;
            return nullptr;
        }
        started.push_back(made["id"]);
        return deskAgents(*wm).holders->terms.at(made["id"]);
    }
    // The shell's first prompt: keys typed before it are echoed by the terminal ahead of the prompt,
    // which then shares a row with the command's output.
    bool prompted(TermTile& tile) {
        return until([&] { return !UnicodeText::trimWhite(tile.screenText()).empty(); });
    }
    void type(TermTile& tile, const std::string& text) {
        tile.window->makeFirstResponder(tile.term.get());
        for (char c : text) {
            if (c == '\n') tile.window->sendEvent(Event::key(KeyCode::returnKey, "\r"));
            else tile.window->sendEvent(Event::key(0, std::string(1, c)));
        }
    }
    void chord(TermTile& tile, const std::string& key, uint64_t modifiers = NSEventModifierFlagCommand) {
        Event e = Event::key(0, key, modifiers);
        e.charactersIgnoringModifiers = key;
        tile.window->sendEvent(e);
    }
    bool holderMissing() { return !Paths::isExecutableFile(deskAgents(*wm).holders->holderPath()); }
};

TEST_F(TermTileView, TypedKeysCopyPasteAndResize) {
    if (holderMissing()) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto tile = start({"/bin/sh"});
    ASSERT_TRUE(tile);
    ASSERT_TRUE(prompted(*tile)) << "the shell draws its prompt";
    type(*tile, "echo hi-there\n");
    ASSERT_TRUE(until([&] {
        const std::string s = tile->screenText();
        const size_t typed = s.find("echo hi-there");
        return typed != std::string::npos && s.find("hi-there", typed + 13) != std::string::npos;
    })) << tile->screenText();

    // Select the echoed word on screen, copy it, and paste it back as the next command's input.
    int row = -1;
    for (int r = 0; r < tile->term->rows(); ++r)
        if (tile->screen().rowText(r) == "hi-there") row = r;
    ASSERT_GE(row, 0) << tile->screenText();
    tile->term->select(row, 0, row, 7);
    chord(*tile, "c");
    EXPECT_EQ(Pasteboard::general().string(), "hi-there");
    type(*tile, "echo X");
    chord(*tile, "v");
    type(*tile, "Y\n");
    ASSERT_TRUE(until([&] { return tile->screenText().find("Xhi-thereY") != std::string::npos; })) << tile->screenText();

    // A resized window resizes the session's terminal, as the program sees it.
    tile->window->setContentSize(CGSize(700, 400));
    const int columns = tile->term->columns(), rows = tile->term->rows();
    type(*tile, "clear; stty size\n");
    const std::string expected = std::to_string(rows) + " " + std::to_string(columns);
    ASSERT_TRUE(until([&] { return tile->screenText().find(expected) != std::string::npos; }))
        << expected << "\n" << tile->screenText();
}

TEST_F(TermTileView, GhostIsTheDimSuggestionAfterThePrompt) {
    if (holderMissing()) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto dim = start({"/bin/sh", "-c", "printf '\\342\\235\\257 \\033[2mfix the tests\\033[0m'; sleep 30"});
    auto typed = start({"/bin/sh", "-c", "printf '\\342\\235\\257 fix the tests'; sleep 30"});
    ASSERT_TRUE(dim && typed);
    ASSERT_TRUE(until([&] { return dim->ghost().has_value(); })) << dim->screenText();
    EXPECT_EQ(dim->ghost(), "fix the tests");
    ASSERT_TRUE(until([&] { return typed->screenText().find("fix the tests") != std::string::npos; }));
    EXPECT_FALSE(typed->ghost()) << "typed text is no suggestion";
}

TEST_F(TermTileView, DrawsTheShellsOutputUnderTheBar) {
    if (holderMissing()) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto tile = start({"/bin/bash", "--norc", "-i"});
    ASSERT_TRUE(tile);
    ASSERT_TRUE(prompted(*tile)) << "the shell draws its prompt";
    type(*tile, "clear; echo hello\n");
    int row = -1;
    ASSERT_TRUE(until([&] {
        // Cleared first, the output lands in the top row, right under the frame's bar.
        for (int r = 0; r < tile->term->rows(); ++r)
            if (tile->screen().rowText(r) == "hello") row = r;
        return row >= 0;
    })) << tile->screenText();
    // The frame fades its new state in; the bar is whole once the fade is over.
    clock->advance(1);
    loop.runOnce(0.01);
    ASSERT_FALSE(tile->frameView->layer()->animation("soften"));
    tile->window->layoutIfNeeded();
    Bitmap png = tile->window->render(1);
    ASSERT_TRUE(png.writePNG(home.path() + "/term-tile.png"));
    const Palette& p = Theme::palette();
    const CGRect area = tile->term->convertRectTo(tile->term->bounds(), nullptr);
    const double height = tile->window->frame().height();
    // Window base coordinates run up from the bottom; the bitmap runs down from the top.
    const double top = height - area.maxY();
    const CGSize cell = tile->term->cellSize();
    int lit = 0;
    for (int x = int(area.minX()); x < int(area.minX() + 5 * cell.width); ++x)
        for (int y = int(top + row * cell.height); y < int(top + (row + 1) * cell.height); ++y) {
            const Color c = png.pixel(x, y);
            if (std::abs(c.red - toColor(p.text).red) < 0.1 && std::abs(c.green - toColor(p.text).green) < 0.1) ++lit;
        }
    EXPECT_GT(lit, 10) << "\"hello\" is drawn in the palette's text colour";
    EXPECT_EQ(png.pixel(int(area.maxX() - 5), int(top + area.height() - 5)).hex(), toColor(p.ground).hex())
        << "the ground elsewhere";
    EXPECT_EQ(png.pixel(int(area.maxX() - 5), 2).hex() == toColor(p.ground).hex(), false) << "the frame's bar above";
    EXPECT_EQ(tile->frameView->crew(), tile->crew);
}

}  // namespace
}  // namespace vorn::test
