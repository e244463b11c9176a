#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agenttile/AnswerRoute.h"
#include "VornCore/agenttile/CallerGuard.h"
#include "VornCore/agenttile/HailKeys.h"
#include "VornCore/agenttile/HailWindows.h"
#include "VornCore/agenttile/ModePlan.h"
#include "VornCore/agenttile/PinnedPrompts.h"
#include "VornCore/agenttile/ScreenMask.h"
#include "VornCore/agenttile/SendRoute.h"
#include "VornCore/agenttile/TabCommands.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/agenttile/TileLayout.h"

namespace vorn {
namespace {

TabFacts lane(std::string name, std::optional<std::string> remoteHost = {}, std::optional<LobbyRole> role = {}) {
    TabFacts t;
    t.name = std::move(name);
    t.host = AgentHost::holder("abcd1234");
    t.hasLane = true;
    t.laneId = "abcd1234";
    t.laneConnected = true;
    t.laneRemoteHost = remoteHost;
    t.laneRole = role;
    return t;
}

TabFacts local(std::string name, AgentHost host, int64_t pid = 4711) {
    TabFacts t;
    t.name = std::move(name);
    t.host = std::move(host);
    t.pid = pid;
    return t;
}

TabFacts remote(std::optional<LobbyRole> role, bool withLane) {
    TabFacts t = withLane ? lane("MBP\u00B7FIX", "mbp", role) : local("MBP\u00B7FIX", AgentHost::other("studio (read-only)"));
    t.host = AgentHost::other("studio");
    t.remote = "mbp";
    t.remoteID = "r1";
    return t;
}

TEST(LinkTileRules, ReadOnlyRuleOverEveryKindOfTab) {
    struct Case {
        const char* name;
        TabFacts tab;
        bool readOnly;
        bool canAnswer;
    } cases[] = {
        {"local lane", lane("FIX\u00B7S"), false, true},
        {"holder terminal", local("FIX", AgentHost::holder("abcd1234")), false, true},
        {"Terminal", local("FIX", AgentHost::terminal("/dev/ttys001")), false, true},
        {"iTerm2", local("FIX", AgentHost::iterm("/dev/ttys002")), false, true},
        {"other", local("FIX", AgentHost::other("tmux")), true, false},
        {"remote without lane", remote(std::nullopt, false), true, false},
        {"remote lane no role yet", remote(std::nullopt, true), true, false},
        {"remote lane viewer", remote(LobbyRole::viewer, true), true, false},
        {"remote lane driver", remote(LobbyRole::driver, true), false, false},
        {"remote lane answerer", remote(LobbyRole::answerer, true), false, true},
        {"remote lane owner", remote(LobbyRole::owner, true), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabRules::readOnly(c.tab), c.readOnly) << c.name;
        EXPECT_EQ(TabRules::canAnswer(c.tab), c.canAnswer) << c.name;
    }
}

TEST(LinkTileRules, PillKeysShownStatesAndHostLines) {
    EXPECT_EQ(TabRules::pillKey(remote(LobbyRole::driver, true)), "remote:mbp:r1");  // even with a lane
    EXPECT_EQ(TabRules::pillKey(lane("FIX\u00B7S")), "lane:abcd1234");
    EXPECT_EQ(TabRules::pillKey(local("FIX", AgentHost::terminal("/dev/ttys001"), 42)), "pid:42");
    EXPECT_EQ(TabRules::shown("busy"), "working");
    EXPECT_EQ(TabRules::shown(""), "idle");
    EXPECT_EQ(TabRules::shown("waiting"), "waiting");

    EXPECT_EQ(TabRules::hostLine(lane("FIX\u00B7S"), true, {}), "SUBAGENT \u00B7 ESC \u2192 FIX\u00B7S");
    EXPECT_EQ(TabRules::hostLine(remote(LobbyRole::driver, true), false, {}), "DRIVING \u00B7 STUDIO");
    EXPECT_EQ(TabRules::hostLine(remote(LobbyRole::viewer, true), false, {}), "READ-ONLY \u00B7 STUDIO");
    EXPECT_EQ(TabRules::hostLine(lane("FIX\u00B7S"), false, std::string("codex")), "\u2192 STRUCTURED \u00B7 CODEX");
    EXPECT_EQ(TabRules::hostLine(lane("FIX\u00B7S"), false, {}), "\u2192 STRUCTURED \u00B7 AGENT");
    EXPECT_EQ(TabRules::hostLine(local("FIX", AgentHost::other("tmux")), false, {}), "READ-ONLY \u00B7 TMUX");
    EXPECT_EQ(TabRules::hostLine(local("FIX", AgentHost::holder("x")), false, {}), "\u2192 VORN\u00B7TERM");
    EXPECT_EQ(TabRules::hostLine(local("FIX", AgentHost::iterm("t")), false, {}), "\u2192 ITERM2");
}

TEST(LinkTileRules, IdlePlaceholders) {
    auto exited = local("ALPHA", AgentHost::other("tmux"));
    exited.state = "exited";
    EXPECT_EQ(TabRules::restPlaceholder(exited, {}, {}, "x"), "ALPHA EXITED \u00B7 RIGHT-CLICK ITS TAB TO RESTART");
    auto viewer = remote(LobbyRole::viewer, true);
    EXPECT_EQ(TabRules::restPlaceholder(viewer, {}, {}, "x"), "MBP\u00B7FIX IS READ-ONLY HERE");
    EXPECT_EQ(TabRules::restPlaceholder(std::nullopt, {}, {}, "x"), "");
    EXPECT_EQ(TabRules::restPlaceholder(std::nullopt, {"mbp", "studio"}, {}, "x"),
              "NO LIVE AGENTS HERE \u00B7 + OPENS MBP / STUDIO \u00B7 RESUME ALL");
    auto holder = local("FIX", AgentHost::holder("x"));
    EXPECT_EQ(TabRules::restPlaceholder(holder, {}, std::string("run the tests"), "x"),
              "\u21B9 run the tests   \u00B7   TAB TAKES IT");
    EXPECT_EQ(TabRules::restPlaceholder(holder, {}, {}, "Make it so"), "FIX \u00B7 Make it so");
}

TEST(LinkTileRules, HistoryAndStatusMeter) {
    std::vector<std::string> history;
    for (int i = 0; i < 250; ++i) TabRules::pushHistory(history, "idle");
    EXPECT_EQ(history.size(), 200u);
    history.clear();
    TabRules::pushHistory(history, "working");
    TabRules::pushHistory(history, "working");
    TabRules::pushHistory(history, "idle");
    EXPECT_EQ(TabRules::meterRun(history, "idle"), (TabRules::MeterRun{1, true}));
    TabRules::pushHistory(history, "idle");
    EXPECT_EQ(TabRules::meterRun(history, "idle"), (TabRules::MeterRun{2, false}));
    EXPECT_EQ(TabRules::updateLabel(std::string("2.0.1"), std::string("2.0.5")), "2.0.1 \u2192 2.0.5");
    EXPECT_EQ(TabRules::updateLabel(std::nullopt, std::string("2.0.5")), "? \u2192 2.0.5");
}

TEST(LinkTileRules, LayoutArithmetic) {
    EXPECT_EQ(TileLayout::drawerWidth(0), 260);
    EXPECT_EQ(TileLayout::drawerWidth(100), 200);
    EXPECT_EQ(TileLayout::drawerWidth(900), 480);
    EXPECT_EQ(TileLayout::drawerWidth(300), 300);
    auto top = TileLayout::top(900, 640, TileLayout::drawerAllowance(true, 260));
    EXPECT_EQ(top.strip.w, 580);
    EXPECT_EQ(TileLayout::top(900, 640, 0).strip.w, 848);

    TileLayout::HailInputs in;
    in.W = 900;
    in.H = 640;
    in.hostTextWidth = 100;
    auto h = TileLayout::hail(in);
    EXPECT_TRUE(h.hostShown);
    EXPECT_EQ(h.field.y, 640 - 34 - 8);
    EXPECT_EQ(h.field.w, 848 - 80 - 40 - 4 - 114);
    in.dash = true;
    in.drawer = 268;
    in.trayShown = in.clipShown = true;
    h = TileLayout::hail(in);
    EXPECT_EQ(h.mic.w, 72);
    EXPECT_EQ(h.clip.y, h.field.y - 22 - 26);
    EXPECT_EQ(h.badge.y, h.field.y - 22 - 26 - 16);

    EXPECT_EQ(TileLayout::fieldHeight(0, 17), 34);
    EXPECT_EQ(TileLayout::fieldHeight(17 * 3, 17), 17 * 3 + 16);
    EXPECT_EQ(TileLayout::fieldHeight(17 * 20, 17), 17 * 8 + 16);
}

TEST(Drawers, TranscriptAreaLayout) {
    TileLayout::StreamInputs in;
    in.W = 900;
    in.H = 640;
    auto s = TileLayout::stream(in);
    EXPECT_EQ(s.scroll.y, 96);
    EXPECT_EQ(s.scroll.w, 900 - 52);
    in.drawer = 268;
    in.filterOpen = true;
    in.liveShown = true;
    s = TileLayout::stream(in);
    EXPECT_EQ(s.scroll.y, 126);
    EXPECT_EQ(s.scroll.w, 900 - 52 - 268);  // closing gives back width + 8
    EXPECT_EQ(s.scroll.h, 640 - 34 - 8 - 126 - 8 - 34);
    EXPECT_EQ(TileLayout::stripsAllowance(true, true, true), 66);
    in.clipShown = in.trayShown = in.badgeShown = true;
    EXPECT_EQ(TileLayout::stream(in).scroll.h, 640 - 34 - 8 - 126 - 8 - 66);
    in.H = 100;
    EXPECT_EQ(TileLayout::stream(in).scroll.h, 0);  // never negative
}

TEST(HailLine, KeyTable) {
    using A = HailKeys::Action;
    auto facts = [](std::string command) {
        HailKeys::Facts f;
        f.command = std::move(command);
        f.currentValid = true;
        return f;
    };
    auto slash = facts("insertNewline");
    slash.slashVisible = true;
    slash.slashSelectionValid = true;
    slash.slashSelected = "review";
    slash.trimmedText = "/rev";
    EXPECT_EQ(HailKeys::decide(slash), A::slashComplete);
    slash.trimmedText = "/review";
    EXPECT_EQ(HailKeys::decide(slash), A::submit);  // exactly the name: hide and submit
    auto shiftReturn = facts("insertNewline");
    shiftReturn.shift = true;
    EXPECT_EQ(HailKeys::decide(shiftReturn), A::lineBreak);
    auto tab = facts("insertTab");
    tab.fieldEmpty = true;
    tab.hasGhost = true;
    EXPECT_EQ(HailKeys::decide(tab), A::takeGhost);
    tab.fieldEmpty = false;
    EXPECT_EQ(HailKeys::decide(tab), A::pass);
    auto esc = facts("cancelOperation");
    esc.listening = true;
    EXPECT_EQ(HailKeys::decide(esc), A::cancelVoice);
    esc.listening = false;
    EXPECT_EQ(HailKeys::decide(esc), A::escape);
    auto up = facts("moveUp");
    up.fieldEmpty = true;
    EXPECT_EQ(HailKeys::decide(up), A::pass);
    up.recallable = true;
    EXPECT_EQ(HailKeys::decide(up), A::recall);
    auto ret = facts("insertNewline");
    ret.currentValid = false;
    EXPECT_EQ(HailKeys::decide(ret), A::pass);
    EXPECT_EQ(HailKeys::up(0, 5), 4);
    EXPECT_EQ(HailKeys::down(4, 5), 0);
}

TEST(HailLine, UndoSecondsHoldConfirmAndEscWindows) {
    struct Case {
        nlohmann::json value;
        bool present;
        double seconds;
        std::string flash;
    } cases[] = {
        {0, true, 0, "0"}, {2.5, true, 2.5, "2"}, {25, true, 10, "10"}, {-1, true, 0, "0"}, {"x", true, 3, "3"},
        {nullptr, false, 3, "3"},
    };
    for (const auto& c : cases) {
        double s = HailWindows::undoSeconds(c.present ? &c.value : nullptr);
        EXPECT_EQ(s, c.seconds) << c.value.dump();
        EXPECT_EQ(HailWindows::holdFlash("FIX", s), "SENDING TO FIX IN " + c.flash + " S \u00B7 ESC TAKES IT BACK");
    }
    const Date t0{};
    auto first = HailWindows::confirm(true, std::string("RISKY: RM"), 1, std::nullopt, t0);
    EXPECT_FALSE(first.send);
    EXPECT_EQ(*first.flash, "RISKY: RM \u00B7 \u21B5 AGAIN TO SEND AS IS");
    auto until = HailWindows::after(t0, HailWindows::kConfirmSeconds);
    EXPECT_TRUE(HailWindows::confirm(true, {}, 2, until, t0 + std::chrono::seconds(4)).send);
    auto late = HailWindows::confirm(true, {}, 2, until, t0 + std::chrono::seconds(6));
    EXPECT_FALSE(late.send);
    EXPECT_EQ(*late.flash, "THIS COMMAND HAS 2 LINES \u00B7 \u21B5 AGAIN TO SEND AS IS");
    EXPECT_TRUE(HailWindows::confirm(false, {}, 7, std::nullopt, t0).send);

    using E = HailWindows::Escape;
    EXPECT_EQ(HailWindows::escape(true, false, true, {}, t0), E::takeBack);
    EXPECT_EQ(HailWindows::escape(false, false, true, {}, t0), E::clear);
    EXPECT_EQ(HailWindows::escape(false, true, true, {}, t0), E::arm);
    auto armed = HailWindows::after(t0, HailWindows::kEscSeconds);
    EXPECT_EQ(HailWindows::escape(false, true, true, armed, t0 + std::chrono::seconds(1)), E::interrupt);
    EXPECT_EQ(HailWindows::escape(false, true, true, armed, t0 + std::chrono::seconds(3)), E::arm);
    EXPECT_EQ(HailWindows::escape(false, true, false, armed, t0), E::nothing);
    EXPECT_TRUE(HailWindows::ctrlCEnds(t0, t0 + std::chrono::milliseconds(900)));
    EXPECT_FALSE(HailWindows::ctrlCEnds(t0, t0 + std::chrono::milliseconds(1500)));
}

TEST(HailSend, RoutesOverEveryHostKind) {
    using R = SendRoute::Route;
    auto unconnected = lane("FIX\u00B7S");
    unconnected.laneConnected = false;
    struct Case {
        const char* name;
        TabFacts tab;
        R hail, interrupt, ctrlC, keys;
    } cases[] = {
        {"lane", lane("FIX\u00B7S"), R::lane, R::lane, R::lane, R::holder},
        {"unconnected lane", unconnected, R::unconnected, R::unconnected, R::unconnected, R::holder},
        {"remote viewer", remote(LobbyRole::viewer, true), R::readOnly, R::readOnly, R::readOnly, R::readOnly},
        {"remote driver", remote(LobbyRole::driver, true), R::lane, R::lane, R::lane, R::readOnly},
        {"remote read-only", remote(std::nullopt, false), R::readOnly, R::readOnly, R::readOnly, R::readOnly},
        {"holder", local("FIX", AgentHost::holder("x")), R::holder, R::holder, R::holder, R::holder},
        {"Terminal", local("FIX", AgentHost::terminal("/dev/t")), R::script, R::tellUser, R::script, R::script},
        {"iTerm2", local("FIX", AgentHost::iterm("/dev/t")), R::script, R::tellUser, R::script, R::script},
        {"other", local("FIX", AgentHost::other("tmux")), R::readOnly, R::readOnly, R::readOnly, R::readOnly},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendRoute::hail(c.tab), c.hail) << c.name;
        EXPECT_EQ(SendRoute::interrupt(c.tab), c.interrupt) << c.name;
        EXPECT_EQ(SendRoute::ctrlC(c.tab), c.ctrlC) << c.name;
        EXPECT_EQ(SendRoute::keys(c.tab), c.keys) << c.name;
    }
}

AgentStream::Item question(size_t options, bool multi = false) {
    AgentStream::Item q("q1", AgentStream::Kind::ask, "ASK", std::nullopt, "Which?", std::nullopt, {}, false, true);
    for (size_t i = 0; i < options; ++i) q.options.push_back("opt" + std::to_string(i));
    q.multi = multi;
    return q;
}

TEST(Answers, RoutingTable) {
    using K = AnswerRoute::Plan::Kind;
    AnswerRoute::Facts f;
    f.currentValid = true;
    f.state = "idle";
    f.code = 0;
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::none);  // not waiting
    f.promptTag = "PICK";
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::picker);  // pinned prompts work in every state
    f.promptTag = "SCREEN";
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::screen);
    f.promptTag = "SORLET";
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::sorlet);
    f.promptTag.reset();
    f.state = "waiting";
    for (int code : {9, 999}) {
        f.code = code;
        EXPECT_EQ(AnswerRoute::plan(f).kind, K::none) << code;
    }

    // A lane's PERMIT: answers win over options when present.
    AgentStream::Item permit("p", AgentStream::Kind::ask, "PERMIT", std::nullopt, "Run?", std::nullopt, {"Yes", "No"},
                             false, true);
    permit.requestId = "req-7";
    permit.answers = {"allow", "deny"};
    f.hasLane = true;
    f.lanePending = permit;
    f.code = 0;
    auto p = AnswerRoute::plan(f);
    EXPECT_EQ(p.kind, K::laneAnswer);
    EXPECT_EQ(p.answer, "allow");
    EXPECT_EQ(p.requestId, "req-7");
    f.lanePending->answers.clear();
    EXPECT_EQ(AnswerRoute::plan(f).answer, "Yes");
    f.code = 5;
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::none);
    f.code = AnswerRoute::kType;
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::laneType);
    f.code = AnswerRoute::kChat;
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::laneChat);

    // Terminal questions: TYPE and CHAT digits, 7 and 8 options.
    f.hasLane = false;
    f.lanePending.reset();
    f.question = question(7);
    f.code = AnswerRoute::kType;
    EXPECT_EQ(AnswerRoute::plan(f).keys, Bytes{'8'});
    f.code = AnswerRoute::kChat;
    EXPECT_EQ(AnswerRoute::plan(f).keys, Bytes{'9'});
    f.question = question(8);
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::tooMany);

    // Multi-choice ticks and submit.
    f.question = question(3, true);
    f.code = 2;
    p = AnswerRoute::plan(f);
    EXPECT_EQ(p.kind, K::tick);
    EXPECT_TRUE(p.ticking);
    EXPECT_EQ(p.keys, Bytes{'3'});
    f.ticked = {2};
    EXPECT_FALSE(AnswerRoute::plan(f).ticking);
    f.code = AnswerRoute::kSubmit;
    EXPECT_EQ(AnswerRoute::plan(f).keys, (Bytes{27, 91, 67, 13}));

    // Single answers.
    f.question = question(3);
    f.code = 1;
    p = AnswerRoute::plan(f);
    EXPECT_EQ(p.kind, K::single);
    EXPECT_EQ(p.keys, Bytes{'2'});
    f.code = AnswerRoute::kSubmit;
    EXPECT_EQ(AnswerRoute::plan(f).kind, K::none);  // submit with no multiple choice open
}

TEST(ModeEffortModel, ModePressPlans) {
    auto p = ModePlan::plan(std::string("plan"), "manual");
    EXPECT_EQ(p.kind, ModePlan::Plan::Kind::press);
    EXPECT_EQ(p.presses, 2);
    EXPECT_EQ(p.pressAt, (std::vector<double>{0, 0.25}));
    EXPECT_DOUBLE_EQ(p.checkAt, 1.3);
    EXPECT_EQ(p.flash, "MODE \u2192 MANUAL\u2026");
    EXPECT_EQ(ModePlan::plan(std::string("auto"), "auto").flash, "MODE \u00B7 ALREADY AUTO");
    EXPECT_EQ(ModePlan::plan(std::string("bypassPermissions"), "plan").kind, ModePlan::Plan::Kind::unreadable);
    EXPECT_EQ(ModePlan::plan(std::nullopt, "plan").flash, "MODE \u00B7 CAN'T READ THE CURRENT MODE");
    EXPECT_EQ(ModePlan::checkFlash(std::string("manual"), "manual"), "MODE \u00B7 MANUAL");
    EXPECT_EQ(ModePlan::checkFlash(std::string("acceptEdits"), "manual"), "MODE \u00B7 NOW ACCEPT EDITS");
    EXPECT_EQ(ModePlan::checkFlash(std::nullopt, "manual"), "MODE \u00B7 NOW UNKNOWN");
    EXPECT_EQ(ModePlan::unreadableLog("plan", std::string("a\n\nb\nc\nd\ne\n")),
              "link: mode \u2192 plan \u2014 no mode footer on screen; last lines: b \u23CE c \u23CE d \u23CE e");
    EXPECT_EQ(ModePlan::unreadableLog("plan", std::nullopt),
              "link: mode \u2192 plan \u2014 no mode footer on screen; last lines: (no screen)");
}

TEST(LaneOps, TabMatchingAnswersAndReplies) {
    std::vector<TabCommands::Named> tabs{{"FIX", 10, false}, {"FIX\u00B7S", 0, true}, {"4711", 20, false}, {"BETA", 4711, false}};
    EXPECT_EQ(TabCommands::laneTarget(tabs, "fix"), 1u);
    EXPECT_FALSE(TabCommands::laneTarget(tabs, "beta"));
    EXPECT_EQ(TabCommands::endTarget(tabs, "fix"), 0u);
    EXPECT_EQ(TabCommands::endTarget(tabs, "4711"), 2u);  // the name comes first, tab by tab
    EXPECT_EQ(TabCommands::endTarget(tabs, "20"), 2u);
    EXPECT_FALSE(TabCommands::endTarget(tabs, "nope"));
    EXPECT_EQ(TabCommands::drillTarget(tabs, "Beta"), 3u);

    std::vector<std::string> three{"a", "b", "c"};
    EXPECT_EQ(TabCommands::laneAnswer(three, "2"), "b");
    EXPECT_EQ(TabCommands::laneAnswer(three, "+3"), "c");
    EXPECT_EQ(TabCommands::laneAnswer(three, "4"), "4");
    EXPECT_EQ(TabCommands::laneAnswer(three, "0"), "0");
    EXPECT_EQ(TabCommands::laneAnswer(three, "yes"), "yes");
    EXPECT_EQ(TabCommands::laneAnswer(three, ""), "");
    EXPECT_EQ(TabCommands::laneAnswer(three, "2 "), "2 ");

    auto fields = TabCommands::laneFields("fix", "working", 12, std::nullopt, std::nullopt);
    EXPECT_EQ(fields["tab"], "FIX");
    EXPECT_EQ(fields["last_seq"], 12);
    EXPECT_TRUE(fields["pending"].is_null());
    EXPECT_TRUE(fields["refused"].is_null());

    EXPECT_EQ(TabCommands::notExitedReply("FIX", "working"),
              "FIX is working, not exited \u2014 End & Restart from its tab menu");
    EXPECT_EQ(TabCommands::restartReply("FIX", true, false, {}), "restarting FIX (new structured session)");
    EXPECT_EQ(TabCommands::restartReply("FIX", false, true, {}), "restarting FIX (new conversation)");
    EXPECT_EQ(TabCommands::restartReply("FIX", false, false, {}), "restarting FIX (resume ?)");
}

TEST(ScreenReading, LiveRowAndPinnedPrompts) {
    EXPECT_EQ(PinnedPrompts::elapsed(0), "0S");
    EXPECT_EQ(PinnedPrompts::elapsed(59), "59S");
    EXPECT_EQ(PinnedPrompts::elapsed(60), "1M 0S");
    EXPECT_EQ(PinnedPrompts::elapsed(3725), "62M 5S");
    std::vector<AgentStream::Item> items{
        AgentStream::Item("t", AgentStream::Kind::tool, "BASH", std::nullopt, "ls", std::nullopt, {}, false, true)};
    EXPECT_EQ(PinnedPrompts::liveStatus(std::string("Thinking\u2026"), PinnedPrompts::toolLabel(items)),
              "Thinking\u2026  BASH \u00B7 ls");
    EXPECT_EQ(PinnedPrompts::liveStatus(std::nullopt, std::nullopt), "THINKING\u2026");
    items.emplace_back("p", AgentStream::Kind::tool, "EXIT PLAN MODE", std::nullopt, "Guard the parser\n1. Return early",
                       std::nullopt, std::vector<std::string>{}, false, true);
    EXPECT_EQ(PinnedPrompts::toolLabel(items), "EXIT PLAN MODE \u00B7 Guard the parser") << "one line of a plan";

    SessionControls::Permission seven{"Proceed?", {"Yes", "No"}, "a\nb\nc\nd\ne\nf\ng"};
    EXPECT_EQ(PinnedPrompts::permit(seven, Date{}).text, "a\nb\nc\nd\ne\n(more in the terminal)\n\nProceed?");
    SessionControls::Permission longOne{"Go?", {"Yes", "No"}, std::string(500, 'x')};
    EXPECT_EQ(PinnedPrompts::permit(longOne, Date{}).text,
              std::string(479, 'x') + "\u2026\n(more in the terminal)\n\nGo?");
    EXPECT_EQ(PinnedPrompts::permit({"Go?", {"Yes", "No"}, ""}, Date{}).text, "Go?");

    ScreenPicker::Picker yesNo{"Continue?", {{"Yes", {}}, {"No", {}}}, 0, std::string("cancel")};
    auto pick = PinnedPrompts::pick(yesNo, "FIX");
    EXPECT_EQ(pick.item.options, (std::vector<std::string>{"YES", "NO", "ESC \u00B7 CANCEL"}));
    EXPECT_EQ(pick.buttons, (std::vector<std::optional<int>>{0, 1, std::nullopt}));
    ScreenPicker::Picker multi{"Pick", {{"A", true}, {"B", false}, {"C", false}, {"Submit", {}}}, 0, {}};
    pick = PinnedPrompts::pick(multi, "FIX");
    EXPECT_EQ(pick.item.options, (std::vector<std::string>{"SUBMIT"}));
    EXPECT_NE(pick.item.text.find("\u2714 A   \u2610 B   \u2610 C"), std::string::npos);
    EXPECT_EQ(ScreenPicker::keys(2, 0), (Bytes{27, 91, 65, 27, 91, 65, 13}));

    auto screen = PinnedPrompts::unread({"line one", "line two"}, "FIX");
    EXPECT_EQ(screen.tag, "SCREEN");
    EXPECT_EQ(screen.options.size(), 5u);
    EXPECT_EQ(*PinnedPrompts::screenKeys(1), (Bytes{27, 91, 65}));
    EXPECT_FALSE(PinnedPrompts::screenKeys(4));

    SorletRefusal notArmed{SorletRefusal::Kind::notArmed, {"GH_TOKEN"}};
    EXPECT_FALSE(PinnedPrompts::sorlet(notArmed, "FIX", true));
    auto s = PinnedPrompts::sorlet(notArmed, "FIX", false);
    ASSERT_TRUE(s);
    EXPECT_NE(s->text.find("GH_TOKEN is not armed"), std::string::npos);
    EXPECT_EQ(s->options, (std::vector<std::string>{"UNLOCK \u00B7 TOUCH ID", "DISMISS"}));
    SorletRefusal acl{SorletRefusal::Kind::keychainACL, {"A", "B"}};
    EXPECT_EQ(PinnedPrompts::sorlet(acl, "FIX", true)->options, (std::vector<std::string>{"GO TO TERMINAL", "DISMISS"}));
    EXPECT_EQ(PinnedPrompts::sorletKey(42, {"A", "B"}), "42|A,B");
}

TEST(LaneOps, CallerInsideTheTabIsRefused) {
    // init 1 → holder 100 → agent 200 → shell 300 → vorn helper 400; another agent 500 beside it.
    std::vector<ProcessTree::Node> listing{{100, 1, 0}, {200, 100, 0}, {300, 200, 0}, {400, 300, 0}, {500, 1, 0}, {600, 500, 0}};
    EXPECT_TRUE(CallerGuard::insideTab(400, {200}, listing));       // the agent's own helper
    EXPECT_TRUE(CallerGuard::insideTab(400, {100}, listing));       // inside its holder
    EXPECT_FALSE(CallerGuard::insideTab(600, {100, 200}, listing)); // another agent keeps the verbs
    EXPECT_FALSE(CallerGuard::insideTab(400, {}, listing));
    std::vector<ProcessTree::Node> loop{{7, 8, 0}, {8, 7, 0}};
    EXPECT_FALSE(CallerGuard::insideTab(7, {9}, loop));             // a cycle in a torn listing ends
    EXPECT_NE(CallerGuard::refusal("term keys").find("term keys refused"), std::string::npos);
}

TEST(ScreenReading, SideLogMasksSecretLookingWords) {
    const std::string screen = "export GH_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789\n  plain words stay\n";
    const std::string masked = ScreenMask::masked(screen);
    EXPECT_EQ(masked.find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << masked;
    EXPECT_NE(masked.find("plain words stay"), std::string::npos);
    EXPECT_EQ(ScreenMask::isoSeconds(Date{}), "1970-01-01T00:00:00Z");
}

}  // namespace
}  // namespace vorn
