#pragma once
// The agent tile (DERODADODE): one window on the desk that shows every linked agent session as a tab
// (a pill of the session strip), the current tab's transcript, and the prompt line (HAIL) through
// which the user prompts agents, answers their questions and changes their mode, effort and model.
// A tab is a structured lane of a holder (read as session events over its lane client), a terminal
// session of a holder (reached through the window manager's terminal tiles), an agent in Terminal or
// iTerm2 (reached by AppleScript) or a session of another Mac.
//
// The tile starts nothing itself: it asks the window manager through its callback fields. Its 1 s
// timer drives the refresh cycle. Main thread only; every delayed action and background read holds
// the tile weakly and acts on the tab it was meant for (tabs are known by their pill key, never by a
// pid alone: remote pids and lanes without an agent pid collide).
//
// The operations live in files named after them: TabSwitch, Refresh, Linking, Drawers. The prompt
// line (HailLine), the sending (HailSender), the screen prompts (ScreenPrompts), the answers
// (QuestionAnswers), the ends and restarts (EndRestart), the remote tabs (RemoteTabs), the agents
// menu (AgentsMenuView), the voice (PushToTalk), the mode, effort and model (ModeEffortModel), the
// review notes (ReviewNotes), the clipboard strip (ClipStrip), the ideas
// drawer's slot (ThoughtsSlot), the subagent drill (SubagentDrill), the slash commands (SlashLine), the
// command line's lane ops (LaneOps) and the key monitors (TileKeyMonitors) are components the tile
// owns, each made with it; the motion is TileMotion's.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/TextField.h"
#include "Vorn/agenttile/AgentsMenuView.h"
#include "Vorn/agenttile/ClipStrip.h"
#include "Vorn/agenttile/EndRestart.h"
#include "Vorn/agenttile/HailLine.h"
#include "Vorn/agenttile/HailSender.h"
#include "Vorn/agenttile/LaneOps.h"
#include "Vorn/agenttile/ModeEffortModel.h"
#include "Vorn/agenttile/PushToTalk.h"
#include "Vorn/agenttile/QuestionAnswers.h"
#include "Vorn/agenttile/ReviewNotes.h"
#include "Vorn/agenttile/ScreenPrompts.h"
#include "Vorn/agenttile/SlashLine.h"
#include "Vorn/agenttile/SubagentDrill.h"
#include "Vorn/agenttile/ThoughtsSlot.h"
#include "Vorn/agenttile/TileKeyMonitors.h"
#include "Vorn/agenttile/TileSession.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/base/CommandResult.h"
#include "VornCore/agents/AgentHost.h"
#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/agents/NewSession.h"
#include "VornCore/agents/RemoteLobbyRules.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/SessionLedger.h"
#include "VornCore/agents/SorletRefusal.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/agenttile/AgentsMenu.h"
#include "VornCore/agenttile/StyledText.h"
#include "VornCore/agenttile/TabFacts.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/Review.h"
#include "VornCore/transcripts/SlashCatalog.h"
#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Subagents.h"

namespace vorn {

class Thoughts;
class ThoughtsDrawer;

class ChipRow;
class FilterBar;
class HailField;
class LaneLink;
class LinkCard;
class Menu;
class RemoteLobby;
class RemoteTabs;
class LiveRow;
class Lightbox;
class NoteField;
class ReviewTray;
class RightRail;
class SlashMenu;
class StreamView;
class SwipeScrollView;
class SwitchStrip;
class TermFrameView;
class View;
class Window;

class LinkTile : public std::enable_shared_from_this<LinkTile> {
public:
    // One tab.
    using Session = TileSession;

    static std::shared_ptr<LinkTile> make();
    ~LinkTile();
    LinkTile(const LinkTile&) = delete;
    LinkTile& operator=(const LinkTile&) = delete;

    // ---- Widgets (made once).
    std::shared_ptr<TermTile::TermWindow> window;
    std::shared_ptr<LinkCard> card;
    // The console frame behind every widget, in its light form: crew, title, state word and history,
    // the status meter, the RAM and CTX gauges, the command line and the drawer cap.
    std::shared_ptr<TermFrameView> frameView;
    std::shared_ptr<SwitchStrip> strip;
    std::shared_ptr<ChipRow> chips;
    std::shared_ptr<FilterBar> filterBar;
    std::shared_ptr<LiveRow> live;
    std::shared_ptr<SlashMenu> slashMenu;
    std::shared_ptr<RightRail> rightRail;
    std::shared_ptr<SwipeScrollView> scroll;
    std::shared_ptr<StreamView> stream;
    std::shared_ptr<View> hailPill;
    std::shared_ptr<TextField> hailLabel;
    std::shared_ptr<HailField> hailField;
    std::shared_ptr<TextField> hailBadge;
    std::shared_ptr<TextField> hostLabel;
    std::shared_ptr<TextField> clipStrip;
    std::shared_ptr<ReviewTray> reviewTray;
    std::shared_ptr<Lightbox> lightbox;

    // ---- Tabs.
    std::vector<Session> sessions;
    int current = 0;
    bool validCurrent() const { return current >= 0 && current < int(sessions.size()); }
    Session* currentTab() { return validCurrent() ? &sessions[size_t(current)] : nullptr; }
    TabFacts facts(const Session& s) const;
    std::string pillKey(const Session& s) const;
    Session* tabByKey(const std::string& key);
    std::optional<size_t> indexByKey(const std::string& key) const;

    // ---- Prompt line state.
    std::optional<std::string> ghost;
    std::optional<std::string> lastPrompt;
    std::string placeholder;  // what the prompt field shows while empty
    uint64_t flashReset = 0;
    std::string lastHostText;

    // ---- Refresh cycle.
    uint64_t tick = 0;
    uint64_t timer = 0;
    uint64_t lastSize = 0;
    std::set<std::string> tailLoading;  // pill keys whose transcript read is in flight
    struct Cached {
        std::vector<AgentStream::Item> items;
        std::map<std::string, Subagents::Run> crew;
    };
    std::map<std::string, Cached> tabCache;  // by pill key
    struct Switched {
        std::string key;
        double at = 0;
        bool cached = false;
    };
    std::optional<Switched> switched;
    bool liveScrolling = false;
    double scrollSettled = -1e18;
    bool refreshPosted = false;

    // ---- Drawers.
    bool filesOpen = false;
    double filesWidth = 260;
    std::string drawerMode = "files";
    bool filterOpen = false;
    std::shared_ptr<View> filesDrawer;
    std::shared_ptr<ThoughtsDrawer> thoughtsDrawer;

    // ---- Callbacks to the window manager (all optional).
    std::function<void(int64_t)> onReveal;
    std::function<void(const std::string& path)> onOpenFile;
    std::function<std::vector<BridgeAgent>()> roster;
    std::function<std::vector<SessionLedger::Entry>()> lostInRestart;
    std::function<void(const std::vector<std::string>&)> onResumeLost;
    std::function<bool(const std::string& id, const std::string& text)> onHailHolder;
    std::function<bool(const std::string& id, const Bytes& bytes)> onKeysHolder;
    std::function<std::optional<std::string>(const std::string& id)> onScreenHolder;
    std::function<std::optional<std::string>(const std::string& id)> onGhostHolder;
    std::function<void()> onEmpty;
    std::function<void(const std::string& folder)> onNew;
    std::function<void(int64_t)> onEnded;
    std::function<void(std::optional<int64_t>)> onMove;
    struct RestartRequest {
        std::string folder;
        std::optional<std::string> resume;
        int64_t pid = 0;
        std::optional<std::pair<std::string, std::string>> lane;  // (lane id, agent kind)
    };
    std::function<void(const RestartRequest&)> onRestart;
    std::function<void(const std::string& folder)> onNewStructured;
    std::function<void(NewSession, const std::string& folder)> onNewSession;
    bool laneHolder = false;
    std::function<void()> onSessionsChanged;
    std::function<void(const std::string& id)> onEndHolder;
    std::function<void(int64_t)> onSwitch;
    // Whether the tile's window is on screen and not covered (the remote lobby and fetches).
    std::function<bool()> visibleOnDesk;

    // ---- Operations: tabs (TabSwitch.cpp).
    void switchTo(int index);
    void flip(int direction);
    struct Saved {
        std::vector<int64_t> pids;
        std::vector<std::string> lanes;
        std::string current;
    };
    Saved savedTabs() const;
    static std::string shown(const std::string& status);
    // Colours and fonts again after a palette change (the cassette look has its own prompt label).
    void retheme();
    uint64_t themeObserver = 0;
    void layout();
    void setPlaceholder(const std::string& text);
    void restPlaceholder();
    void flash(const std::string& text);
    std::vector<std::string> tabNames() const;

    // ---- Refresh (Refresh.cpp).
    void refresh();
    void postRefresh();
    void setLive(const std::optional<std::pair<std::string, std::string>>& live);
    // A background read of a tab's transcript landing, and its subagent runs when they come later.
    struct TailRead;
    void landTail(const std::string& key, const TailRead& read,
                  const std::optional<std::map<std::string, Subagents::Run>>& runs, const std::string& project,
                  const std::string& cwd);
    void landRuns(const std::string& key, const std::map<std::string, Subagents::Run>& runs);

    // ---- Linking (Linking.cpp).
    void link(const BridgeAgent& agent, bool focus);
    bool linkLane(const std::string& holderID, const std::string& crew, bool focus);
    void linkHolder(const std::string& id, int64_t pid, const std::string& crew, const std::optional<std::string>& cwd,
                    std::optional<int64_t> replacing = std::nullopt);
    void replace(int64_t oldPid, const BridgeAgent& agent);
    void forget(const std::string& laneId);
    void focus(int64_t pid);
    std::shared_ptr<LaneLink> lane(const std::string& id) const;
    void find(const std::string& query);
    static std::optional<AgentRecord> record(int64_t pid);
    void refreshLinks();

    // ---- The prompt line (made with the tile): its field's commands, the held prompts, the layout.
    HailLine& hail() const { return *hail_; }
    void submitHail() { hail_->submitHail(); }
    void hailEscape() { hail_->hailEscape(); }
    bool recallHail() { return hail_->recallHail(); }
    void fitHail() { hail_->fitHail(); }
    void layoutHail() { hail_->layoutHail(); }
    void setHailText(const std::string& text) { hail_->setHailText(text); }
    std::string hailText() const { return hail_->hailText(); }

    // ---- Sending to the tabs (made with the tile).
    HailSender& sender() const { return *sender_; }
    void sendHail(const std::string& text, std::optional<int> at = std::nullopt, std::function<void(bool)> done = nullptr) {
        sender_->sendHail(text, at, std::move(done));
    }
    void interrupt(const Session& tab) { sender_->interrupt(tab); }
    void ctrlC() { sender_->ctrlC(); }
    void sendKeys(const Bytes& bytes, std::optional<std::string> key = std::nullopt, std::function<void(bool)> done = nullptr) {
        sender_->sendKeys(bytes, std::move(key), std::move(done));
    }

    // ---- Ending and restarting (made with the tile); removing a tab is the tabs' (TabSwitch.cpp).
    EndRestart& ends() const { return *ends_; }
    void unlink(int index);
    std::pair<bool, std::string> endTab(const std::string& tab) { return ends_->endTab(tab); }
    std::pair<bool, std::string> restartTab(const std::string& tab, bool fresh) { return ends_->restartTab(tab, fresh); }

    // ---- Command line (LaneOps.cpp).
    std::tuple<bool, std::string, std::string> laneOp(const std::string& tab, const std::string& op,
                                                     const std::string& value) {
        return laneOps_->laneOp(tab, op, value);
    }

    // ---- Answers to the current tab's question (made with the tile).
    QuestionAnswers& answers() const { return *answers_; }
    void answer(int code) { answers_->answer(code); }

    // ---- Terminal tabs read by their screens and the prompts they pin (made with the tile).
    ScreenPrompts& screenPrompts() const { return *screens_; }
    void stopTasksIfAsked(const std::string& key) { screens_->stopTasksIfAsked(key); }

    // ---- Mode, effort, model (the agent desk sets them through the tile).
    ModeEffortModel& controls() const { return *controls_; }
    void setMode(const std::string& mode) { controls_->setMode(mode); }
    void setEffort(const std::string& level) { controls_->setEffort(level); }
    void setModel(const std::string& alias) { controls_->setModel(alias); }

    // ---- Drill (SubagentDrill.cpp).
    SubagentDrill& subagentDrill() const { return *drill_; }
    std::pair<bool, std::string> drillOp(const std::string& tab, const std::string& id) { return drill_->drillOp(tab, id); }

    // ---- Review notes on the tabs (made with the tile).
    ReviewNotes& review() const { return *review_; }
    // The command line's `term review`.
    CommandResult reviewCLI(const std::string& sub) { return review_->reviewCLI(sub); }

    // ---- The ideas drawer: the idea store the window manager hands over (none:
    // the drawer shows nothing new and its actions do nothing), the current tab's project, the
    // drawer's refresh and its callbacks, bound once at construction.
    std::shared_ptr<Thoughts> thoughts;
    ThoughtsSlot& ideas() const { return *ideas_; }

    // ---- Drawers and filter (Drawers.cpp).
    void setFiles(bool open);
    void setDrawer(const std::optional<std::string>& mode);
    void toggleFilter();
    // Lays out the transcript area; animated, the transcript and the drawers move there over
    // `seconds` (the drawer's 0.2 s or the filter's 0.35 s).
    void layoutStream(bool liveShown, bool animated = false, double seconds = 0.2);

    // A picture of the transcript, full size over everything else in the card.
    void showImage(const Image& image, const std::string& bytes);

    // Stops the timer and lets go of the lanes (the window manager closes the tile).
    void close();

    // ---- Remote tabs (made when the tile is built).
    RemoteTabs& remoteTabs() const { return *remote_; }

    // ---- Agents menu and new sessions (made with the tile).
    AgentsMenuView& agentsMenuView() const { return *agentsMenu_; }

    // ---- Clipboard strip (made with the tile).
    ClipStrip& clip() const { return *clip_; }

    // ---- Slash commands (made with the tile) and the tab's own chips (TabSwitch.cpp).
    SlashLine& slashLine() const { return *slash_; }
    void showOwnChips(const Session& tab);


    // ---- Push-to-talk: the mic pill beside HAIL (made with the tile).
    PushToTalk& talk() const { return *talk_; }
    // The control socket's voice preview on the mic pill.
    void previewVoice(double level) { talk_->previewVoice(level); }


private:
    friend class HailLine;
    friend class RemoteTabs;
    friend class ScreenPrompts;
    friend class SubagentDrill;
    LinkTile();
    void build();
    void refreshTab(Session& tab, const std::map<int64_t, std::pair<std::vector<std::string>, std::vector<std::string>>>& bg);
    void refreshCurrent(Session& tab);
    void laneTranscript(Session& tab);
    void localTranscript(Session& tab);
    bool atBottom() const;
    // After a relayout that is no news in the transcript: back at the end when the reader was there.
    void keepEnd(bool wasAtBottom);
    void showItems(std::vector<AgentStream::Item> items, bool fresh);
    bool closed_ = false;
    std::unique_ptr<PushToTalk> talk_;
    std::unique_ptr<ReviewNotes> review_;
    std::unique_ptr<ClipStrip> clip_;
    std::unique_ptr<ThoughtsSlot> ideas_;
    std::unique_ptr<SubagentDrill> drill_;
    std::unique_ptr<ModeEffortModel> controls_;
    std::unique_ptr<AgentsMenuView> agentsMenu_;
    std::unique_ptr<SlashLine> slash_;
    std::unique_ptr<RemoteTabs> remote_;
    std::unique_ptr<LaneOps> laneOps_;
    std::unique_ptr<EndRestart> ends_;
    std::unique_ptr<ScreenPrompts> screens_;
    std::unique_ptr<QuestionAnswers> answers_;
    std::unique_ptr<HailLine> hail_;
    std::unique_ptr<HailSender> sender_;
    TileKeyMonitors keys_;
};

}  // namespace vorn
