#pragma once
// The BRIDGE board: every live agent of this machine as a pad and a roster row, the sessions a
// restart lost, two switchable panes, the selected agent's feed and a hail field. Drawn as layers,
// thrown away and drawn again on every change (BridgeViewLayout.cpp, BridgeViewPanes.cpp); clicks,
// menus, wheel, keys and hover resolve against the regions of the last redraw (BridgeViewInput.cpp).
// The window manager feeds it every 2 s and answers its callbacks. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ui/TextField.h"
#include "Vorn/widgets/ConsolePanelView.h"
#include "VornCore/agents/SessionLedger.h"
#include "VornCore/bridge/BoardMenus.h"
#include "VornCore/bridge/BoardPanes.h"
#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/bridge/ScrollClip.h"
#include "VornCore/transcripts/TrovelBrief.h"

namespace vorn {

class DataLights;
class IntermixView;
class Menu;
class StarfieldScanner;

class BridgeView : public ConsolePanelView, public TextFieldDelegate {
public:
    enum class LeftView { status, control, process, data };
    enum class RightView { agent, metrics, status };
    static std::string leftName(LeftView v);
    static std::string rightName(RightView v);
    static std::optional<LeftView> leftFromRaw(const std::string& raw);
    static std::optional<RightView> rightFromRaw(const std::string& raw);
    using ScrollSection = ScrollClip::Section;

    struct Brief {
        double at = 0;  // seconds on the board's clock
        std::optional<TrovelBrief> brief;
        std::optional<std::string> error;
    };
    struct BriefAnswer {
        std::optional<TrovelBrief> brief;
        std::optional<std::string> error;
        bool loading = false;
    };

    explicit BridgeView(CGRect frame);
    ~BridgeView() override;
    // Builds the subviews (the hail field, the strip, the scanner, the lights) once the view is owned.
    static std::shared_ptr<BridgeView> make(CGRect frame);

    const std::vector<BridgeAgent>& agents() const { return agents_; }
    // Compares render keys: an unchanged roster draws nothing.
    void setAgents(std::vector<BridgeAgent> agents);
    std::vector<AgentFeed::Entry> feed;
    std::vector<SessionLedger::Entry> recoverable;
    size_t lostInRestart = 0;
    bool linkOpen = false;

    std::function<void(const std::string& id, bool fresh)> onResume;
    std::function<void()> onResumeAll;
    std::function<void()> onDismissOlder;
    std::function<void(const BridgeAgent&)> onMove;
    std::function<std::optional<std::string>(const BridgeAgent&)> moveBlocker;
    std::function<void(const std::string& id)> onDismiss;
    std::function<void(const BridgeAgent&, const std::string& key, const std::string& value)> onSessionControl;
    std::function<void()> onMoveIdle;
    std::function<void(const std::vector<BridgeAgent>&)> onEndConfirmed;
    std::function<std::optional<SessionLedger::Entry>(const std::string& id)> ledgerEntry;
    std::function<void(const BridgeAgent&)> onSelect;
    std::function<void(const BridgeAgent&)> onWatch;
    std::function<void(const std::optional<BridgeAgent>&)> onNew;
    std::function<void(const std::optional<BridgeAgent>&)> onLink;
    std::function<void(const BridgeAgent&)> onEnd;
    std::function<void(const BridgeAgent&, const std::string& text)> onHail;

    std::vector<std::pair<CGRect, std::string>> recoverHits;
    std::vector<std::pair<CGRect, size_t>> padHits;
    std::map<std::string, ScrollSection> scrolls;
    double scrollCarry = 0;
    LeftView leftView = LeftView::status;
    RightView rightView = RightView::agent;
    bool switching = false;
    std::map<std::string, Brief> briefs;
    std::set<std::string> briefInFlight;
    size_t selected = 0;
    std::string machine;
    double lastScroll = -1e18;  // seconds on the board's clock

    std::shared_ptr<TextField> hailField;
    std::shared_ptr<IntermixView> intermix;
    std::shared_ptr<StarfieldScanner> scanner;
    std::shared_ptr<DataLights> lights;

    // Finds and runs the Trovel tool; tests replace the path and the runner.
    static std::optional<std::string>& trovelPath();
    std::function<void(const std::string& tool, const std::string& folder, std::function<void(std::string)> done)> runTrovel;
    // The menu of the last right-click or pill (tests read and choose it).
    std::shared_ptr<Menu> lastMenu;

    const BridgeAgent* selectedAgent() const { return selected < agents_.size() ? &agents_[selected] : nullptr; }
    // Redraws at every layout, whatever the size.
    void layout() override;
    void show(std::optional<LeftView> left, std::optional<RightView> right);
    void select(long index);
    void keepSelection(int64_t pid);
    int clip(const std::string& key, const CGRect& rect, double rowH, int shown, int total, bool fromEnd,
             std::optional<int> keep);
    BriefAnswer brief(const std::string& folder);

    // Input.
    bool acceptsFirstResponder() const override { return true; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void mouseMoved(const Event& e) override;
    // Where the pointer was last seen over the board (the arrow keys scroll the list under it).
    std::optional<CGPoint> lastPointer;
    void rightMouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;
    void keyDown(const Event& e) override;
    bool doCommandBySelector(TextField& field, const std::string& selector) override;
    void scrollBy(const std::string& key, int rows);
    void recoverMenu(CGPoint at);
    void padMenu(size_t index, CGPoint at);
    void recoverRowMenu(const SessionLedger::Entry& entry, CGPoint at);
    void pickMenu(const std::vector<BoardMenus::Item>& items, const CGRect& under,
                  std::function<void(const std::string&)> picked);
    void confirmEnd(const std::vector<BridgeAgent>& agents);

    // Shared drawing of the panes.
    double panelHead(const std::string& title, double x, double y, double w, const std::optional<std::string>& right);
    double rows(const std::string& key, const std::vector<BoardPanes::Row>& list, double x, double y, double w,
                double floor, const std::string& empty);

private:
    void drawPanel(double, double) override { draw(); }
    void tooSmall() override;
    void styleFade(Transition& fade) override;
    void clearLayers() override;
    // One redraw, a region at a time (BridgeViewLayout.cpp). `Paint` is what every region reads of
    // this redraw: the board's frame, the palette's colours, the fleet's counts and the selection.
    // The regions down a column take the height they start at and answer where the next one starts.
    struct Paint;
    void draw();
    void drawHeader(const Paint& p);
    void drawLeftRail(const Paint& p);
    double drawPads(const Paint& p);
    double drawLinkControls(const Paint& p, double y);
    double drawLeftPane(const Paint& p, double y);
    void drawScanner(const Paint& p, double y);
    void drawRightRail(const Paint& p);
    void drawRosterBar(const Paint& p);
    double drawRoster(const Paint& p);
    double drawRecoverList(const Paint& p, double y);
    double drawWaiting(const Paint& p, double y);
    // The feed's heading and lines above the hail field's reserve; answers the reserve.
    double drawFeed(const Paint& p, double y);
    void drawHail(const Paint& p, double hailH);
    double triageView(double x, double y, double w, double floor);
    double controlView(double x, double y, double w, double floor);
    double processView(double x, double y, double w, double floor);
    double dataView(double x, double y, double w, double floor);
    void metricsView(double x, double y, double w, double floor);
    void sessionView(double x, double y, double w, double floor);
    Action weakly(std::function<void(BridgeView&)> action) { return weaklyAs<BridgeView>(std::move(action)); }
    Action act(const BoardPanes::Act& a);
    void thumb(const CGRect& rect, int shown, int total, int offset, bool fromEnd);
    std::shared_ptr<Menu> menuOf(const std::vector<BoardMenus::Item>& items, const std::string& session);

    std::vector<BridgeAgent> agents_;
};

}  // namespace vorn
