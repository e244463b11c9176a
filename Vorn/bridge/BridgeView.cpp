// The board's state and the frame of every redraw: creation, the roster's render-key test, panes
// and selection, the scroll sections of the lists, the pane head and the action-row list the panes
// share, and the Trovel briefs of the METRICS pane.
#include "Vorn/bridge/BridgeView.h"

#include <algorithm>
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Transition.h"
#include "Platform/system/HostInfo.h"
#include "Vorn/widgets/PaddedFieldCell.h"
#include "Vorn/bridge/IntermixView.h"
#include "Vorn/console/DataLights.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/StarfieldScanner.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/bridge/BoardColours.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr const char* kLeft = "bridge.leftView";
constexpr const char* kRight = "bridge.rightView";
// Seconds for which a finished brief, or its error, is served without running the tool again.
constexpr double kBriefFresh = 600;

}  // namespace

std::string BridgeView::leftName(LeftView v) {
    switch (v) {
        case LeftView::status: return "STATUS";
        case LeftView::control: return "CONTROL";
        case LeftView::process: return "PROCESS";
        case LeftView::data: return "DATA";
    }
    return "STATUS";
}

std::string BridgeView::rightName(RightView v) {
    switch (v) {
        case RightView::agent: return "AGENT";
        case RightView::metrics: return "METRICS";
        case RightView::status: return "STATUS";
    }
    return "AGENT";
}

// Compares against the display names, which are also what show saves. Renaming a pane therefore
// makes a stored choice unreadable, and the constructor falls back to its default.
std::optional<BridgeView::LeftView> BridgeView::leftFromRaw(const std::string& raw) {
    for (auto v : {LeftView::status, LeftView::control, LeftView::process, LeftView::data})
        if (leftName(v) == raw) return v;
    return std::nullopt;
}

std::optional<BridgeView::RightView> BridgeView::rightFromRaw(const std::string& raw) {
    for (auto v : {RightView::agent, RightView::metrics, RightView::status})
        if (rightName(v) == raw) return v;
    return std::nullopt;
}

BridgeView::BridgeView(CGRect frame) : ConsolePanelView(frame, 0.35) {
    if (auto stored = UserDefaults::standard().string(kLeft)) leftView = leftFromRaw(*stored).value_or(LeftView::status);
    if (auto stored = UserDefaults::standard().string(kRight)) rightView = rightFromRaw(*stored).value_or(RightView::agent);
    const std::string host = HostInfo::computerName();
    machine = host.empty() ? "THIS MAC" : UnicodeText::upper(host);
}

// The field keeps a raw pointer to this view as its delegate and is shared, so it could outlive
// the view; the pointer is cleared here.
BridgeView::~BridgeView() {
    if (hailField) hailField->delegate = nullptr;
}

std::shared_ptr<BridgeView> BridgeView::make(CGRect frame) {
    auto view = std::make_shared<BridgeView>(frame);
    const Palette& p = Theme::palette();
    view->hailField = std::make_shared<TextField>(CGRect());
    view->hailField->cell = std::make_shared<PaddedFieldCell>();
    view->hailField->isEditable = true;
    view->hailField->isSelectable = true;
    view->hailField->isBordered = false;
    view->hailField->drawsBackground = false;
    view->hailField->setWantsLayer(true);
    view->hailField->layer()->backgroundColor = toColor(p.panel);
    view->hailField->textColor = toColor(p.text);
    view->hailField->font = Font::system(14);
    view->hailField->delegate = view.get();
    view->addSubview(view->hailField);
    view->intermix = std::make_shared<IntermixView>(CGRect());
    view->intermix->machine = view->machine;
    view->addSubview(view->intermix);
    view->scanner = std::make_shared<StarfieldScanner>(CGRect());
    view->scanner->setHidden(true);
    view->addSubview(view->scanner);
    view->lights = std::make_shared<DataLights>(CGRect());
    view->addSubview(view->lights);
    return view;
}

// Takes over the new list even when nothing is redrawn, so callbacks hand out the latest records.
// The selection is an index here: with index 4 selected and three agents left it becomes 2, and 0
// for an empty list. Following an agent to a new position is the job of keepSelection.
void BridgeView::setAgents(std::vector<BridgeAgent> list) {
    std::vector<BridgeAgent> old = std::move(agents_);
    agents_ = std::move(list);
    if (selected >= agents_.size()) selected = agents_.empty() ? 0 : agents_.size() - 1;
    const Date at = Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(clockNow())));
    bool same = old.size() == agents_.size();
    bool statesSame = same;
    for (size_t i = 0; same && i < old.size(); ++i) {
        // Both keys are taken for the same instant, so a difference comes from the agents and not
        // from time passing between two readings.
        if (old[i].renderKey(at) != agents_[i].renderKey(at)) same = false;
        if (old[i].stateText() != agents_[i].stateText()) statesSame = false;
    }
    if (same) return;
    if (!statesSame || old.size() != agents_.size()) PerfStill::wake("bridge");
    rebuild();
}

void BridgeView::clearLayers() {
    ConsolePanelView::clearLayers();
    padHits.clear();
    recoverHits.clear();
    // Only the rectangles are emptied. The offsets stay, so a list keeps its scroll position
    // across redraws, while a list that is not drawn this time leaves no region behind.
    for (auto& [key, section] : scrolls) section.rect = Rect{};
}

void BridgeView::styleFade(Transition& fade) {
    if (switching) fade.duration = 0.2;
    fade.timingFunction = TimingFunction(0.25, 0.1, 0.25, 1.0);
}

// The hail field is a subview and not one of the drawn layers, so it has to be hidden separately.
// It is null until make has created it.
void BridgeView::tooSmall() {
    if (hailField) hailField->setHidden(true);
}

void BridgeView::layout() {
    // Names DOVARConsoleView directly, so a layout of ConsolePanelView is not run; the rebuild
    // below then happens unconditionally.
    DOVARConsoleView::layout();
    rebuild();
}

// An empty argument leaves that side as it is, both on screen and in the stored defaults.
void BridgeView::show(std::optional<LeftView> left, std::optional<RightView> right) {
    if (left) {
        leftView = *left;
        UserDefaults::standard().setString(kLeft, leftName(*left));
    }
    if (right) {
        rightView = *right;
        UserDefaults::standard().setString(kRight, rightName(*right));
    }
    Log::info("bridge: view " + leftName(leftView) + " \u00B7 " + rightName(rightView));
    // The flag is up only during this rebuild, so styleFade sets the 0.2 duration for a pane
    // switch and not for ordinary redraws.
    switching = true;
    rebuild();
    switching = false;
}

// The index is signed so that a step above the first row, -1, is refused like one past the end.
// The callback runs after the redraw, and also when the same agent is chosen again.
void BridgeView::select(long index) {
    if (index < 0 || static_cast<size_t>(index) >= agents_.size()) return;
    selected = static_cast<size_t>(index);
    rebuild();
    if (onSelect) onSelect(agents_[selected]);
}

// Moves the index to wherever the process now stands in the roster. Unlike select it does not call
// onSelect, since the chosen agent is still the same one. A pid that is gone leaves the selection
// untouched.
void BridgeView::keepSelection(int64_t pid) {
    auto it = std::find_if(agents_.begin(), agents_.end(), [&](const BridgeAgent& a) { return a.record.pid == pid; });
    if (it == agents_.end()) return;
    const size_t index = static_cast<size_t>(it - agents_.begin());
    if (index == selected) return;
    selected = index;
    rebuild();
}

void BridgeView::thumb(const CGRect& rect, int shown, int total, int offset, bool fromEnd) {
    auto t = ScrollClip::thumb(Rect{rect.minX(), rect.minY(), rect.width(), rect.height()}, shown, total, offset, fromEnd);
    if (!t) return;
    auto l = box(CGRect(t->x, t->y, t->w, t->h), toColor(Theme::accent(1)).withAlpha(0.7), 1.5);
    (void)l;
}

// Settles a list's first visible row, records its region under the key for later input, and draws
// the thumb. The offset stored is the corrected one, so the next redraw starts from a value that
// fitted this one.
int BridgeView::clip(const std::string& key, const CGRect& rect, double rowH, int shown, int total, bool fromEnd,
                     std::optional<int> keep) {
    const int stored = scrolls.count(key) ? scrolls[key].offset : 0;
    // The last argument is the time since the last scroll. lastScroll starts at -1e18, so a board
    // that has not been scrolled yet reports an enormous age.
    const int offset = ScrollClip::offset(stored, shown, total, fromEnd, keep, clockNow() - lastScroll);
    scrolls[key] = ScrollSection{offset, Rect{rect.minX(), rect.minY(), rect.width(), rect.height()}, rowH, fromEnd};
    thumb(rect, shown, total, offset, fromEnd);
    return offset;
}

// Turns a row's action into a closure that can run long after the row was drawn. It holds an index
// or a session id, not a reference into agents_, because setAgents replaces that list; the index
// is checked again when the closure runs. A null result means the row is not clickable.
DOVARConsoleView::Action BridgeView::act(const BoardPanes::Act& a) {
    using Kind = BoardPanes::Act::Kind;
    switch (a.kind) {
        case Kind::none: return nullptr;
        case Kind::watch:
            return weakly([i = a.agent](BridgeView& v) {
                if (i < v.agents_.size() && v.onWatch) v.onWatch(v.agents_[i]);
            });
        case Kind::hail:
            return weakly([i = a.agent, text = a.text](BridgeView& v) {
                if (i < v.agents_.size() && v.onHail) v.onHail(v.agents_[i], text);
            });
        case Kind::end:
            return weakly([i = a.agent](BridgeView& v) {
                if (i < v.agents_.size() && v.onEnd) v.onEnd(v.agents_[i]);
            });
        case Kind::resume:
            return weakly([id = a.session](BridgeView& v) {
                if (v.onResume) v.onResume(id, false);
            });
    }
    return nullptr;
}

double BridgeView::panelHead(const std::string& title, double x, double y, double w,
                             const std::optional<std::string>& right) {
    const Palette& p = Theme::palette();
    box(CGRect(x, y, w, 20), toColor(p.panel), 10);
    text(title, CGRect(x + 12, y + 1, w - 24, 18), 15, toColor(Theme::accent(1)), TextAlignment::left, false, false);
    if (right)
        text(*right, CGRect(x + 12, y + 2, w - 24, 16), 13, toColor(p.text).withAlpha(0.6), TextAlignment::right, false,
             false);
    // The bar is 20 high and 8 is left below it, so content starts 28 further down.
    return y + 28;
}

// Draws the part of a list that fits above floor and returns the height below the last row drawn.
// Each row, heading or not, takes 22. An empty list draws its message instead and registers no
// scroll section.
double BridgeView::rows(const std::string& key, const std::vector<BoardPanes::Row>& list, double x, double y, double w,
                        double floor, const std::string& empty) {
    const Palette& p = Theme::palette();
    if (list.empty()) {
        text(empty, CGRect(x, y, w, 18), 13, toColor(p.text).withAlpha(0.45), TextAlignment::left, false, false);
        return y + 22;
    }
    const int count = static_cast<int>(list.size());
    const int fit = static_cast<int>(std::trunc((floor - y) / 22));
    // From y 100 to floor 210 there is room for 110 / 22 = 5 rows. At least one row is drawn even
    // when floor lies above y, so a cramped pane can overrun its floor.
    const int shown = std::clamp(fit, 1, count);
    const int stored = scrolls.count(key) ? scrolls[key].offset : 0;
    // The list may have shrunk since the offset was stored. With 5 rows shown, 12 entries allow
    // offsets up to 7; if 6 entries remain, a stored 7 becomes 1.
    const int offset = std::clamp(stored, 0, count - shown);
    const CGRect rect(x, y - 2, w, shown * 22.0);
    scrolls[key] = ScrollSection{offset, Rect{x, y - 2, w, shown * 22.0}, 22, false};
    thumb(rect, shown, count, offset, false);
    // Widths of the name and action columns, capped for wide panes: a width of 300 gives 90 and
    // 78, a width of 500 gives 120 and 96.
    const double n = std::min(w * 0.3, 120.0), a = std::min(w * 0.26, 96.0);
    double ry = y;
    for (int i = offset; i < count && i < offset + shown; ++i, ry += 22) {
        const auto& r = list[static_cast<size_t>(i)];
        const Color colour = toColor(r.colour);
        if (r.heading) {
            text(r.detail.empty() ? r.name : r.name + " \u00B7 " + r.detail, CGRect(x, ry, w, 18), 13, colour,
                 TextAlignment::left, false, false);
            // Skips the click region below, while the loop header still moves on by one row.
            continue;
        }
        // An indented row drops its name and gives that column to the detail. At width 300, indent
        // 12 and no action the detail gets 300 - 12 - 6 = 282; an unindented row with an action
        // gets 300 - 90 - 78 - 6 = 126.
        const double lead = r.indent > 0 ? 0 : n;
        if (lead > 0) text(r.name, CGRect(x, ry, lead - 6, 18), 15, colour, TextAlignment::left, false, false);
        text(r.detail, CGRect(x + lead + r.indent, ry + 2, w - lead - r.indent - (r.action ? a : 0) - 6, 16),
             r.mono ? 11 : 13, r.indent > 0 ? colour : toColor(p.text).withAlpha(0.85), TextAlignment::left, r.mono, false);
        if (r.action)
            text(*r.action, CGRect(x + w - a, ry + 2, a, 16), 13, toColor(Theme::accent(3)), TextAlignment::right, false,
                 false);
        // The region spans the full row width and starts 2 above the text, so neighbouring rows
        // touch without a gap.
        if (auto run = act(r.act)) hits.emplace_back(CGRect(x, ry - 2, w, 22), run);
    }
    return ry;
}

// The search runs once, on the first call, and the first executable found wins, the one in the
// home folder before the others. A tool installed later is not noticed until the program restarts.
std::optional<std::string>& BridgeView::trovelPath() {
    static std::optional<std::string> path = [] () -> std::optional<std::string> {
        for (const std::string& c : {Paths::home() + "/.local/bin/trovel", std::string("/opt/homebrew/bin/trovel"),
                                     std::string("/usr/local/bin/trovel")})
            if (Paths::isExecutableFile(c)) return c;
        return std::nullopt;
    }();
    return path;
}

// Answers at once from what is stored and leaves the slow work to runTrovel. Being called during
// redraws, it must not wait. An error counts as an answer too, so a folder without data is not
// tried again for 600 seconds.
BridgeView::BriefAnswer BridgeView::brief(const std::string& folder) {
    auto it = briefs.find(folder);
    if (it != briefs.end() && clockNow() - it->second.at < kBriefFresh) return {it->second.brief, it->second.error, false};
    const auto& tool = trovelPath();
    if (!tool) return {std::nullopt, std::string("TROVEL NOT INSTALLED"), false};
    // The folder is marked before the tool starts, so further redraws during the run do not start
    // it again.
    if (!briefInFlight.count(folder) && runTrovel) {
        briefInFlight.insert(folder);
        // The run may finish after the board has closed, so the callback holds the view weakly and
        // gives up if it is gone.
        std::weak_ptr<View> weak = weak_from_this();
        runTrovel(*tool, folder, [weak, folder](std::string output) {
            auto view = std::static_pointer_cast<BridgeView>(weak.lock());
            if (!view) return;
            // Unmarked whether or not parsing succeeds; otherwise the folder could not be
            // refreshed once its brief expires.
            view->briefInFlight.erase(folder);
            auto parsed = TrovelBrief::parse(output);
            view->briefs[folder] = Brief{view->clockNow(), parsed,
                                         parsed ? std::nullopt : std::optional<std::string>("NO TROVEL DATA FOR THIS FOLDER")};
            // The result is stored before this rebuild, so the pane drawn by it finds a fresh
            // brief. With another pane on the right it just waits in briefs.
            if (view->rightView == RightView::metrics) view->rebuild();
        });
    }
    // An expired brief is still shown, marked as loading, until its replacement arrives.
    if (it != briefs.end()) return {it->second.brief, it->second.error, true};
    return {std::nullopt, std::nullopt, true};
}

}  // namespace vorn
