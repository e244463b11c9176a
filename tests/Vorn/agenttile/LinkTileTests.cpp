// The agent tile against real holders: a structured lane with the fake claude linked as a tab, a
// prompt typed into HAIL and held for its take-back window, the lane's answer in the transcript, a
// question answered through its pill, the command line's lane operations and the tab bookkeeping.
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/OpenPanel.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Platform/ui/TextView.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/instruments/StatusMeter.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/agenttile/SlashMenu.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Vorn/agents/RemoteFixture.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/ManualTile.h"
#include "VornCore/text/RawValue.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

bool hasText(const std::vector<AgentStream::Item>& items, const std::string& text) {
    for (const auto& item : items)
        if (item.text.find(text) != std::string::npos) return true;
    return false;
}

struct LaneFixture {
    AppHome home{"vorn-lt"};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", test::vendorFixture("fake_claude")};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    std::unique_ptr<test::HolderProcess> holder;
    std::shared_ptr<LinkTile> tile;

    explicit LaneFixture(double undoSeconds = 0) {
        UserDefaults::standard().setJson("hail.undoSeconds", undoSeconds);
        holder = test::startHolder(home, "0a1b2c3d", {"--agent", "claude", "--crew", "fix"});
        tile = LinkTile::make();
    }
    ~LaneFixture() {
        if (tile) tile->close();
    }
    void type(const std::string& text) {
        tile->hailField->setStringValue(text);
        tile->hail().controlTextDidChange(*tile->hailField);
    }
    bool shows(const std::string& text) {
        return home.until([&] { return hasText(tile->stream->items, text); });
    }
};

TEST(TileLinking, LaneTabNamedByCrewAndKind) {
    LaneFixture f;
    std::vector<int64_t> switched;
    f.tile->onSwitch = [&](int64_t pid) { switched.push_back(pid); };
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    ASSERT_EQ(f.tile->sessions.size(), 1u);
    EXPECT_EQ(f.tile->sessions[0].name, "FIX\u00B7S");
    EXPECT_EQ(f.tile->sessions[0].laneAgent, "claude");
    EXPECT_TRUE(switched.empty());  // without focus nothing switches
    EXPECT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    EXPECT_EQ(f.tile->sessions.size(), 1u);  // one tab per lane
    EXPECT_FALSE(f.tile->linkLane("0f0f0f0f", "gone", true));
    EXPECT_EQ(f.home.count("lane 0f0f0f0f: no socket to attach"), 1u);

    auto saved = f.tile->savedTabs();
    EXPECT_EQ(saved.lanes, std::vector<std::string>{"0a1b2c3d"});
    EXPECT_TRUE(saved.pids.empty());
    EXPECT_EQ(saved.current, "lane:0a1b2c3d");
    f.tile->refresh();
    ASSERT_EQ(f.tile->strip->pills().size(), 1u);
    EXPECT_EQ(f.tile->strip->pills()[0].key, "lane:0a1b2c3d");
    EXPECT_TRUE(f.tile->strip->pills()[0].structured);
}

TEST(HailSend, PromptReachesTheLaneAndItsAnswerShows) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("hello");
    EXPECT_TRUE(f.tile->hail().doCommandBySelector(*f.tile->hailField, "insertNewline:"));
    EXPECT_EQ(f.tile->hailText(), "");
    EXPECT_EQ(f.tile->placeholder, "SAID TO FIX\u00B7S");
    // The fake agent answers with the byte count of what it got.
    EXPECT_TRUE(f.shows("got 5 bytes")) << f.home.log();
    EXPECT_TRUE(hasText(f.tile->stream->items, "hello"));
}

TEST(HailLine, HeldSendsTakeBackAndGoneTabs) {
    LaneFixture f(0.4);
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("one");
    f.tile->submitHail();
    f.type("two");
    f.tile->submitHail();
    EXPECT_EQ(f.tile->hail().held.size(), 2u);
    EXPECT_EQ(f.tile->placeholder, "SENDING TO FIX\u00B7S IN 0 S \u00B7 ESC TAKES IT BACK");
    // Esc takes back the newest; the older one still goes.
    f.tile->hailEscape();
    EXPECT_EQ(f.tile->hailText(), "two");
    EXPECT_EQ(f.tile->hail().held.size(), 1u);
    EXPECT_TRUE(f.shows("got 3 bytes")) << f.home.log();
    EXPECT_TRUE(f.tile->hail().held.empty());

    // Up in the empty field recalls what was sent to this tab; Esc with text clears it.
    f.tile->hailEscape();
    EXPECT_EQ(f.tile->hailText(), "");
    EXPECT_TRUE(f.tile->recallHail());
    EXPECT_EQ(f.tile->hailText(), "two");

    // A held prompt whose tab went comes back to the field.
    f.type("three");
    f.tile->submitHail();
    f.tile->unlink(0);
    EXPECT_TRUE(f.home.until([&] { return f.tile->hail().held.empty(); }));
    EXPECT_EQ(f.tile->hailText(), "three");
    EXPECT_EQ(f.tile->placeholder, "FIX\u00B7S IS GONE \u2014 NOT SENT");
}

TEST(Answers, QuestionPillSendsTheExactAnswer) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    f.type("ask");
    f.tile->submitHail();
    auto* lane = f.tile->sessions[0].lane.get();
    ASSERT_TRUE(f.home.until([&] { return lane->stream.pending().has_value(); })) << f.home.log();
    f.tile->refresh();
    EXPECT_EQ(f.tile->sessions[0].state, "waiting");
    f.tile->answer(999);  // not an answer code
    EXPECT_TRUE(lane->stream.pending().has_value());
    f.tile->answer(0);
    EXPECT_EQ(f.tile->placeholder.rfind("ANSWERED \u00B7 ", 0), 0u) << f.tile->placeholder;
    EXPECT_TRUE(f.home.until([&] { return !lane->stream.pending().has_value(); })) << f.home.log();
}

TEST(LaneOps, SayAnswersWithStateAndSequence) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", false));
    auto [ok, text, fields] = f.tile->laneOp("fix", "say", "hi");
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(text, "sent");
    auto j = json::parse(fields);
    EXPECT_EQ(j["tab"], "FIX");
    EXPECT_EQ(j["state"], "working");
    EXPECT_TRUE(j["last_seq"].is_number_integer());
    EXPECT_TRUE(j["pending"].is_null());
    EXPECT_TRUE(f.shows("got 2 bytes"));

    auto [ok2, text2, _] = f.tile->laneOp("fix", "answer", "1");
    EXPECT_FALSE(ok2);
    EXPECT_EQ(text2, "fix has nothing pending");
    EXPECT_EQ(std::get<1>(f.tile->laneOp("fix", "dance", "")), "op: say | answer | model | mode");
    EXPECT_EQ(std::get<1>(f.tile->laneOp("nope", "say", "x")), "no structured tab nope");
}

TEST(EndRestart, CommandLineRepliesAndTabRemoval) {
    LaneFixture f;
    ASSERT_TRUE(f.tile->linkLane("0a1b2c3d", "fix", true));
    int empties = 0, saves = 0;
    f.tile->onEmpty = [&] { ++empties; };
    f.tile->onSessionsChanged = [&] { ++saves; };
    EXPECT_EQ(f.tile->restartTab("nope", false), std::make_pair(false, std::string("no tab nope")));
    f.tile->refresh();
    EXPECT_EQ(f.tile->restartTab("fix\u00B7s", false),
              std::make_pair(false, std::string("FIX\u00B7S is idle, not exited \u2014 End & Restart from its tab menu")));
    f.tile->unlink(0);
    EXPECT_EQ(empties, 1);
    EXPECT_GE(saves, 1);
    EXPECT_TRUE(f.tile->sessions.empty());
}

std::vector<std::string> menuTitles(const Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "---" : item->title);
    return out;
}

LinkTile::Session holderTab(const std::string& name, AgentHost host) {
    LinkTile::Session s;
    s.pid = 424242;
    s.name = name;
    s.host = std::move(host);
    s.cwd = "/work/fix";
    return s;
}

TEST(ModeEffortModel, MenusFollowWhatTheTabCanTake) {
    AppHome home{"vorn-lt"};
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("TERM", AgentHost::terminal("/dev/ttys009")));
    tile->sessions.push_back(holderTab("ITERM", AgentHost::iterm("/dev/ttys010")));
    tile->current = 0;
    auto modes = tile->controls().modeMenu();
    EXPECT_EQ(menuTitles(*modes), (std::vector<std::string>{"MANUAL", "ACCEPT EDITS", "PLAN", "AUTO", "---",
                                                            "Terminal.app can't send Shift+Tab \u2014 switch in its tab"}));
    EXPECT_FALSE(modes->item(0)->isEnabled);
    tile->current = 1;
    modes = tile->controls().modeMenu();
    EXPECT_EQ(modes->numberOfItems(), 4u);
    EXPECT_TRUE(modes->item(2)->isEnabled);

    auto models = menuTitles(*tile->controls().modelMenu());
    EXPECT_EQ(std::count(models.begin(), models.end(), "EXACT VERSION"), 1);
    auto exact = std::find(models.begin(), models.end(), "EXACT VERSION");
    EXPECT_EQ(*(exact + 1), "OPUS 5.5");
    EXPECT_NE(std::find(models.begin(), models.end(), "MEDIUM"), models.end());
    tile->close();
}

TEST(ModeEffortModel, ModelCommandPutsTheSettingsModelLineBack) {
    AppHome home{"vorn-lt"};
    const std::string settings = home / ".claude/settings.json";
    Paths::makeDirectories(home / ".claude", 0700);
    writeFileAtomically(settings, "{\n  \"theme\": \"dark\"\n}");
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    std::vector<std::string> typed;
    tile->onHailHolder = [&](const std::string&, const std::string& text) {
        typed.push_back(text);
        // The agent tool stores the choice as the user's default.
        writeFileAtomically(settings, "{\n  \"model\": \"opus\",\n  \"theme\": \"dark\"\n}");
        return true;
    };
    tile->controls().setModel("opus");
    EXPECT_EQ(typed, std::vector<std::string>{"/model opus"});
    EXPECT_TRUE(home.until([&] { return readWholeFile(settings).value_or("") == "{\n  \"theme\": \"dark\"\n}"; }, 6))
        << readWholeFile(settings).value_or("");
    EXPECT_TRUE(home.until([&] { return tile->placeholder == "MODEL \u2192 OPUS"; }));
    tile->close();
}

TEST(HailSend, MissingHolderCallbackIsNotReportedAsSent) {
    AppHome home{"vorn-lt"};
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    tile->sessions.push_back(holderTab("TMUX", AgentHost::other("tmux")));
    std::optional<bool> done;
    tile->sendHail("hi", 0, [&](bool ok) { done = ok; });
    EXPECT_EQ(done, false);
    EXPECT_EQ(tile->placeholder, "HAIL FIX \u00B7 NOT SENT");
    done.reset();
    tile->sendHail("hi", 1, [&](bool ok) { done = ok; });
    EXPECT_EQ(done, false);
    EXPECT_EQ(tile->placeholder, "READ-ONLY \u00B7 TMUX \u00B7 NOT SENT");
    EXPECT_EQ(tile->endTab("tmux"), std::make_pair(false, std::string("TMUX can't be ended from Vorn")));
    tile->close();
}

TEST(AgentsMenu, MenuFromTheTileAndTheFolderPanel) {
    AppHome home{"vorn-lt"};
    OpenPanelResponder::reset();
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    std::vector<std::string> started;
    tile->onNewSession = [&](NewSession kind, const std::string& folder) {
        started.push_back(std::string(rawValue(kind)) + " " + folder);
    };
    auto menu = tile->agentsMenuView().agentsMenu();
    auto titles = menuTitles(*menu);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "NEW IN FOLDER"), titles.end());
    auto shell = menu->itemWithTitle("NEW SHELL");
    ASSERT_TRUE(shell && shell->submenu());
    auto shellTitles = menuTitles(*shell->submenu());
    EXPECT_NE(std::find(shellTitles.begin(), shellTitles.end(), "HOME   ~"), shellTitles.end());

    std::string promptBefore, promptAfter;
    OpenPanelResponder::queue([&](OpenPanel& panel) -> std::optional<std::string> {
        promptBefore = panel.prompt;
        panel.selectPopUp(int(panel.popUpItems.size()) - 1);  // "Open a shell"
        promptAfter = panel.prompt;
        return std::string("/work/elsewhere");
    });
    tile->agentsMenuView().chooseFolder("claude");
    EXPECT_EQ(promptBefore, "Start Claude here");
    EXPECT_EQ(promptAfter, "Open a shell here");
    EXPECT_EQ(started, std::vector<std::string>{"shell /work/elsewhere"});
    EXPECT_EQ(tile->placeholder, "STARTING SHELL\u2026");
    OpenPanelResponder::reset();
    tile->close();
}

// Where the desktop has no chooser to show (no portal on a bus, no zenity), the tile says so where the
// person asked for the folder, and nothing starts.
TEST(AgentsMenu, WithNoChooserTheTileSaysWhatIsMissing) {
    AppHome home{"vorn-lt"};
    OpenPanelResponder::reset();
    test::TempDir programs{"vorn-lt-path"};
    test::ScopedEnv path{"PATH", programs.path()};
    test::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    std::vector<std::string> started;
    tile->onNewSession = [&](NewSession kind, const std::string& folder) {
        started.push_back(std::string(rawValue(kind)) + " " + folder);
    };
    tile->agentsMenuView().chooseFolder("claude");
    EXPECT_TRUE(home.until([&] {
        return tile->placeholder == "NO FILE CHOOSER: INSTALL A DESKTOP PORTAL (XDG-DESKTOP-PORTAL-GTK) OR ZENITY";
    })) << tile->placeholder;
    EXPECT_TRUE(started.empty());
    tile->close();
}

// The tile's frame is the console frame in its light form: the refresh writes the current tab's title,
// state and history into it and sets its status meter, and its cap opens and closes the side drawer.
TEST(TileRefresh, FrameAndStatusMeterFollowTheCurrentTab) {
    AppHome home{"vorn-lt"};
    UserDefaults::standard().setBool("multi.files.open", false);
    auto tile = LinkTile::make();
    auto& frame = *tile->frameView;
    EXPECT_TRUE(frame.light());
    EXPECT_EQ(frame.meterView()->superview(), &frame);
    EXPECT_EQ(frame.frame(), tile->card->bounds());

    // A live agent process (here the test's parent) without a session record is idle; the turn that was working ends on this refresh.
    auto tab = holderTab("FIX", AgentHost::holder("0a1b2c3d"));
    tab.pid = int64_t(getppid());
    tab.history = {"working"};
    tile->sessions.push_back(tab);
    tile->refresh();
    EXPECT_EQ(frame.crew(), "DERODADODE");
    EXPECT_EQ(frame.title(), "DERODADODE \u00B7 1");
    EXPECT_EQ(frame.state(), "idle");
    EXPECT_EQ(frame.history(), (std::vector<std::string>{"idle", "working"}));
    EXPECT_EQ(frame.meter().state(), "idle");
    const double flashed = frame.meter().flashUntil();
    EXPECT_GT(flashed, 0) << "a finished turn flashes the meter";
    tile->refresh();
    EXPECT_EQ(frame.meter().flashUntil(), flashed) << "only the refresh on which the turn ended flashes";
    EXPECT_EQ(frame.history().size(), 3u);

    // A second tab: the title counts the tabs and the switch shows that tab's history.
    auto other = holderTab("TWO", AgentHost::holder("0b1b2c3d"));
    other.pid = int64_t(getppid());
    other.history = {"exited", "exited"};
    tile->sessions.push_back(other);
    tile->switchTo(1);
    EXPECT_EQ(frame.title(), "DERODADODE \u00B7 2");
    EXPECT_EQ(frame.history().front(), "idle");
    EXPECT_EQ(frame.history().size(), 3u);

    ASSERT_TRUE(frame.onCap());
    frame.onCap()();
    EXPECT_TRUE(tile->filesOpen);
    EXPECT_TRUE(frame.capOpen());
    frame.onCap()();
    EXPECT_FALSE(tile->filesOpen);
    EXPECT_FALSE(frame.capOpen());
    tile->close();
}

// Layouts that bring no news keep a reader at the end of the transcript there: subagent runs that
// arrive after the transcript was laid out (their crew rows grow by the branch lines), the live row
// showing above the prompt line. A reader scrolled up stays where they are.
struct TileAtItsEnd : test::ManualTile {};

TEST_F(TileAtItsEnd, LaterLayoutsKeepTheEnd) {
    add("API", AgentHost::holder("0a1b2c3d"), 0);
    tile->switchTo(0);
    later(0);
    std::vector<AgentStream::Item> items;
    for (int i = 0; i < 30; ++i)
        items.emplace_back("s" + std::to_string(i), AgentStream::Kind::says, "SAYS", std::nullopt, "line " + std::to_string(i),
                           std::nullopt, std::vector<std::string>{}, false, false);
    items.emplace_back("toolu_9", AgentStream::Kind::tool, "CREW", std::nullopt, "Find the tests", std::nullopt,
                       std::vector<std::string>{}, false, false);
    tile->stream->items = items;
    tile->stream->relayout();
    tile->stream->scrollToEnd(*tile->scroll, false);
    later(0);
    auto atEnd = [&] { return std::abs(tile->scroll->documentVisibleRect().maxY() - tile->stream->frame().height()) < 0.5; };
    ASSERT_GT(tile->stream->frame().height(), tile->scroll->bounds().size.height + 100) << "a transcript longer than its view";
    ASSERT_TRUE(atEnd());

    Subagents::Run run;
    run.meta.id = "a1";
    run.meta.toolUseId = "toolu_9";
    run.tools = {{"Read", 5}};
    run.last = "f4.c";
    const double before = tile->stream->frame().height();
    tile->landRuns(tile->pillKey(tile->sessions[0]), {{"a1", run}});
    EXPECT_GT(tile->stream->frame().height(), before) << "the crew row grew";
    EXPECT_TRUE(atEnd());

    tile->setLive(std::make_pair(std::string("WORKING"), std::string("3S")));
    EXPECT_FALSE(tile->live->isHidden());
    EXPECT_TRUE(atEnd());

    tile->scroll->scrollTo({0, 0});
    tile->setLive(std::nullopt);
    EXPECT_EQ(tile->scroll->bounds().origin.y, 0);
}

// Tab switches slide the transcript and fade the frame, a flip past either end bounces, a replaced
// transcript at its end and a filter change fade; Reduce Motion keeps all of it still.
TEST(LinkTile, MotionOfSwitchFlipAndFilterUnlessReduced) {
    AppHome home{"vorn-lt"};
    // Animations end on the loop's clock: a manual one keeps a slow machine from ending them before
    // they are looked at.
    RunLoop loop{std::make_shared<ManualClock>()};
    RunLoop::setMain(&loop);
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        MotionPreference::setReduceMotion(reduced);
        auto tile = LinkTile::make();
        for (const char* name : {"ONE", "TWO"}) {
            auto tab = holderTab(name, AgentHost::holder(std::string("0a1b2c3") + name[0]));
            tab.pid = int64_t(getppid());
            tile->sessions.push_back(tab);
        }
        auto& scroll = *tile->scroll->layer();
        auto& frame = *tile->frameView->layer();
        tile->switchTo(1);
        EXPECT_EQ(scroll.animation("switch") != nullptr, !reduced);
        EXPECT_EQ(frame.animation("switch") != nullptr, !reduced);
        EXPECT_EQ(tile->current, 1);
        tile->flip(+1);  // past the last tab
        EXPECT_EQ(tile->current, 1);
        auto edge = std::dynamic_pointer_cast<const KeyframeAnimation>(scroll.animation("edge"));
        EXPECT_EQ(edge != nullptr, !reduced);
        if (edge) {
            EXPECT_EQ(edge->keyPath, "transform.translation.x");
            EXPECT_EQ(edge->values, (std::vector<AnimValue>{0.0, -14.0, 5.0, 0.0}));
            EXPECT_EQ(edge->keyTimes, (std::vector<double>{0, 0.35, 0.7, 1}));
        }
        tile->filterBar->onChange({}, "");
        EXPECT_EQ(tile->stream->layer()->animation("filter") != nullptr, !reduced);
        tile->close();
    }
    MotionPreference::setReduceMotion(false);
    loop.drain();
    RunLoop::setMain(nullptr);
}

// A picture clicked in the transcript opens in the lightbox over everything else in the card.
TEST(LinkTile, TranscriptPictureOpensTheLightboxOnTop) {
    AppHome home{"vorn-lt"};
    auto tile = LinkTile::make();
    tile->card->setFrameSize(CGSize(900, 640));
    ASSERT_TRUE(tile->stream->onImage);
    EXPECT_TRUE(tile->lightbox->isHidden());
    Image image(Bitmap(40, 30));
    tile->stream->onImage(image, "png-bytes");
    EXPECT_FALSE(tile->lightbox->isHidden());
    EXPECT_EQ(tile->card->subviews().back().get(), tile->lightbox.get());
    EXPECT_EQ(tile->lightbox->frame(), CGRect(20, 32, 876, 604));
    EXPECT_EQ(tile->lightbox->data, std::optional<std::string>("png-bytes"));
    tile->close();
}

// Keys typed into HAIL reach its field editor: Shift-Return breaks the line there, Return sends.
TEST(HailLine, ShiftReturnInTheFieldEditorBreaksTheLine) {
    AppHome home{"vorn-lt"};
    UserDefaults::standard().setJson("hail.undoSeconds", 0);
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    std::vector<std::string> typed;
    tile->onHailHolder = [&](const std::string&, const std::string& text) {
        typed.push_back(text);
        return true;
    };
    ASSERT_TRUE(tile->window->makeFirstResponder(tile->hailField.get()));
    TextView* editor = tile->hailField->currentEditor();
    ASSERT_NE(editor, nullptr);
    editor->insertText("a");
    editor->keyDown(Event::key(KeyCode::returnKey, "\r", NSEventModifierFlagShift));
    editor->insertText("b");
    EXPECT_EQ(tile->hailText(), "a\nb");
    EXPECT_TRUE(typed.empty());
    editor->keyDown(Event::key(KeyCode::returnKey, "\r", 0));
    EXPECT_EQ(typed, std::vector<std::string>{"a\nb"});
    EXPECT_EQ(tile->hailText(), "");
    tile->close();
}

// The slash menu fades in when it appears, stays put while it narrows, and goes with a space.
TEST(SlashLine, MenuFadesInOnceAndHidesAfterTheCommandWord) {
    AppHome home{"vorn-lt"};
    MotionPreference::setReduceMotion(false);
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    tile->slashLine().commands = {{"review", "Review a change"}, {"resume", "Resume a session"}, {"model", "Pick a model"}};
    auto type = [&](const std::string& text) {
        tile->hailField->setStringValue(text);
        tile->hail().controlTextDidChange(*tile->hailField);
    };
    auto& menu = *tile->slashMenu;
    type("/re");
    ASSERT_FALSE(menu.isHidden());
    EXPECT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.alphaValue(), 1);
    EXPECT_NE(menu.layer()->animation("show"), nullptr);
    EXPECT_EQ(tile->card->subviews().back().get(), &menu);
    menu.layer()->removeAllAnimations();
    type("/rev");
    EXPECT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.layer()->animation("show"), nullptr) << "a menu already shown does not fade again";
    type("/review ");
    EXPECT_TRUE(menu.isHidden());
    tile->close();
}

// The slash menu stands above the clipboard line while that shows (typing keeps it shown), and moves
// when the line comes or goes under an open menu.
TEST(SlashLine, MenuLeavesTheClipboardLineInSight) {
    AppHome home{"vorn-lt"};
    auto tile = LinkTile::make();
    tile->sessions.push_back(holderTab("FIX", AgentHost::holder("0a1b2c3d")));
    tile->slashLine().commands = {{"review", "Review a change"}, {"resume", "Resume a session"}};
    auto type = [&](const std::string& text) {
        tile->hailField->setStringValue(text);
        tile->hail().controlTextDidChange(*tile->hailField);
    };
    auto& menu = *tile->slashMenu;
    auto clear = [&](const View& strip) { return menu.frame().maxY() <= strip.frame().minY(); };
    type("/re");
    ASSERT_FALSE(menu.isHidden());
    EXPECT_LE(menu.frame().maxY(), tile->hailField->frame().minY());
    Pasteboard::general().clearContents();
    Pasteboard::general().setString("git push --force");
    tile->refresh();
    ASSERT_FALSE(tile->clipStrip->isHidden());
    EXPECT_TRUE(clear(*tile->clipStrip)) << "menu " << menu.frame().maxY() << ", clip line " << tile->clipStrip->frame().minY();
    type("/res");
    EXPECT_TRUE(clear(*tile->clipStrip)) << "menu " << menu.frame().maxY() << ", clip line " << tile->clipStrip->frame().minY();
    tile->close();
}

// The ghost prompt of a holder's terminal is offered in the empty field and taken with Tab; a tab
// of another host has none. A clipboard change shows the strip for a while, amber when it looks risky.
TEST(VoiceGhostClip, GhostOfferedAndTakenAndClipboardStrip) {
    AppHome home{"vorn-lt"};
    auto tile = LinkTile::make();
    auto holder = holderTab("FIX", AgentHost::holder("0a1b2c3d"));
    holder.pid = int64_t(getppid());
    tile->sessions.push_back(holder);
    auto term = holderTab("TERM", AgentHost::terminal("/dev/ttys009"));
    term.pid = int64_t(getppid());
    tile->sessions.push_back(term);
    std::vector<std::string> asked;
    std::optional<std::string> suggestion = "run the tests";
    tile->onGhostHolder = [&](const std::string& id) {
        asked.push_back(id);
        return suggestion;
    };
    tile->refresh();
    EXPECT_EQ(asked, std::vector<std::string>{"0a1b2c3d"});
    EXPECT_EQ(tile->placeholder, "\u21B9 run the tests   \u00B7   TAB TAKES IT");
    EXPECT_TRUE(tile->hail().doCommandBySelector(*tile->hailField, "insertTab:"));
    EXPECT_EQ(tile->hailText(), "run the tests");
    tile->setHailText("");
    tile->switchTo(1);  // a Terminal window's tab: its screen is not read for a ghost
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(tile->ghost);
    EXPECT_EQ(tile->placeholder.find("TAB TAKES IT"), std::string::npos) << tile->placeholder;

    Pasteboard::general().clearContents();
    Pasteboard::general().setString("git push --force");
    tile->refresh();
    EXPECT_FALSE(tile->clipStrip->isHidden());
    EXPECT_EQ(tile->clipStrip->stringValue().rfind("  CLIP \u00B7 THIS MAC \u00B7 1 LINE", 0), 0u)
        << tile->clipStrip->stringValue();
    EXPECT_EQ(tile->clipStrip->backgroundColor, toColor(Theme::palette().panel).withAlpha(0.45));
    // Copied twenty minutes ago: stale content is marked amber.
    tile->clip().changedAt = std::chrono::system_clock::now() - std::chrono::minutes(20);
    tile->refresh();
    EXPECT_EQ(tile->clipStrip->textColor, Color::rgb255(255, 176, 0));
    // Once the four seconds are over and the field is not being edited, the strip goes.
    tile->clip().showUntil = std::chrono::system_clock::now() - std::chrono::seconds(1);
    tile->refresh();
    EXPECT_TRUE(tile->clipStrip->isHidden());
    tile->close();
}

// Idle tabs on an older Claude are restarted together after one question; busy ones are named and
// left running; with nothing to restart the tile says why.
TEST(EndRestart, StaleIdleTabsRestartAfterOneQuestion) {
    AppHome home{"vorn-lt"};
    AlertResponder::reset();
    auto tile = LinkTile::make();
    auto tab = [&](const std::string& name, const std::string& state, const std::string& version) {
        auto s = holderTab(name, AgentHost::holder("id-" + name));
        s.pid = int64_t(getppid()) + int64_t(tile->sessions.size()) * 100000;
        s.state = state;
        s.version = version;
        tile->sessions.push_back(s);
    };
    std::vector<std::string> exits;
    tile->onHailHolder = [&](const std::string& id, const std::string& text) {
        exits.push_back(id + " " + text);
        return true;
    };
    tile->ends().claudeInstalled = "2.0.5";
    tab("NEW", "idle", "2.0.5");
    tile->ends().restartStaleIdle();
    EXPECT_EQ(tile->placeholder, "EVERY TAB IS ON CLAUDE 2.0.5");
    tab("BUSY", "working", "2.0.1");
    tile->ends().restartStaleIdle();
    EXPECT_EQ(tile->placeholder, "NO IDLE TAB TO RESTART \u00B7 1 BUSY");
    EXPECT_TRUE(AlertResponder::shown().empty());

    tab("OLD", "idle", "2.0.1");
    tab("NOVER", "idle", "");
    tile->sessions.back().version.reset();  // an unknown version is never older
    AlertResponder::queueButton("Cancel");
    tile->ends().restartStaleIdle();
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    const auto asked = AlertResponder::shown()[0];
    EXPECT_EQ(asked.messageText, "Restart 1 idle tab on Claude 2.0.5?");
    EXPECT_EQ(asked.informativeText, "OLD\n\nEach gets /exit, then resumes the same conversation on the new Claude."
                                     "\n\nLeft running (working or blocked): BUSY");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Restart", "Cancel"}));
    EXPECT_TRUE(exits.empty());
    AlertResponder::queueButton("Restart");
    tile->ends().restartStaleIdle();
    EXPECT_EQ(exits, std::vector<std::string>{"id-OLD /exit"});
    AlertResponder::reset();
    tile->close();
}

}  // namespace
}  // namespace vorn
