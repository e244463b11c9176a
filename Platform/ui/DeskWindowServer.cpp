/*
 * Links the application to a desk in both directions. Outward, window registrations, updates and
 * ordering are translated to the desk's own window records, and painters let the desk's renderer
 * draw this application's windows, status items and menus. Inward, attach() installs event sinks
 * that convert each desk event, offer it first to the status items and then hand it to the shared
 * application. The constructor alone sets up painters and notifications; events flow only after
 * attach().
 */
#include "Platform/ui/DeskWindowServer.h"

#include <map>

#include "Platform/desk/Desk.h"
#include "Platform/desk/DeskRenderer.h"
#include "Platform/desk/DeskEvent.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/StatusItem.h"

namespace vorn {

namespace {

// Marks every window as this application's own, so it serves only for windows the application
// itself registers or updates, not for entries read back from the desk.
DeskWindow deskWindow(const ServerWindow& w) {
    DeskWindow d;
    d.number = w.number;
    d.layer = w.level;
    d.bounds = w.frame;
    d.alpha = w.alpha;
    d.title = w.title;
    d.shown = w.onScreen;
    d.own = true;
    d.ignoresMouse = w.ignoresMouseEvents;
    return d;
}

// Characters of the printable keys of the US layout: (unshifted, shifted) by virtual key code.
const std::map<uint16_t, std::pair<const char*, const char*>>& usLayout() {
    // A key code missing here still produces a key event, but eventFrom leaves its characters
    // unset.
    static const std::map<uint16_t, std::pair<const char*, const char*>> keys = {
        {0, {"a", "A"}},   {1, {"s", "S"}},   {2, {"d", "D"}},   {3, {"f", "F"}},   {4, {"h", "H"}},
        {5, {"g", "G"}},   {6, {"z", "Z"}},   {7, {"x", "X"}},   {8, {"c", "C"}},   {9, {"v", "V"}},
        {11, {"b", "B"}},  {12, {"q", "Q"}},  {13, {"w", "W"}},  {14, {"e", "E"}},  {15, {"r", "R"}},
        {16, {"y", "Y"}},  {17, {"t", "T"}},  {18, {"1", "!"}},  {19, {"2", "@"}},  {20, {"3", "#"}},
        {21, {"4", "$"}},  {22, {"6", "^"}},  {23, {"5", "%"}},  {24, {"=", "+"}},  {25, {"9", "("}},
        {26, {"7", "&"}},  {27, {"-", "_"}},  {28, {"8", "*"}},  {29, {"0", ")"}},  {30, {"]", "}"}},
        {31, {"o", "O"}},  {32, {"u", "U"}},  {33, {"[", "{"}},  {34, {"i", "I"}},  {35, {"p", "P"}},
        {37, {"l", "L"}},  {38, {"j", "J"}},  {39, {"'", "\""}}, {40, {"k", "K"}},  {41, {";", ":"}},
        {42, {"\\", "|"}}, {43, {",", "<"}},  {44, {"/", "?"}},  {45, {"n", "N"}},  {46, {"m", "M"}},
        {47, {".", ">"}},  {50, {"`", "~"}},  {49, {" ", " "}},  {36, {"\r", "\r"}}, {48, {"\t", "\t"}},
        {53, {"\x1b", "\x1b"}}, {51, {"\x7f", "\x7f"}},
    };
    return keys;
}

}  // namespace

DeskWindowServer::DeskWindowServer(std::shared_ptr<Desk> desk) : desk_(std::move(desk)) {
    // Installed for good: every render of a display draws this application's parts as they are now.
    auto painters = std::make_shared<DeskRenderer::Painters>();
    // The painters capture nothing and look up windows, items and menus at drawing time, so they
    // hold no reference to this link. The result is false when the number matches no visible
    // window of the application.
    painters->ownWindow = [](cairo_t* cr, const DeskWindow& w) {
        GraphicsContext ctx(cr);
        return DisplayPainter::paintOwnWindow(w.number, ctx);
    };
    painters->statusItems = [](cairo_t* cr, const CGRect& bar) {
        GraphicsContext ctx(cr);
        DisplayPainter::paintStatusItems(ctx, bar);
    };
    painters->overlay = [](cairo_t* cr, const CGRect& display, const CGRect& bar) {
        GraphicsContext ctx(cr);
        DisplayPainter::paintMenus(ctx, display, bar);
    };
    desk_->setPainters(painters);
    pid_t self = desk_->selfPid();
    // Activation of this process makes the application active, and activation of another one
    // deactivates it; a notice without an application changes nothing.
    activations_ = desk_->workspaceCenter().observe(NSWorkspaceDidActivateApplicationNotification, [self](const Notification& n) {
        if (!n.application) return;
        if (n.application->processIdentifier == self) Application::shared().becomeActive();
        else Application::shared().deactivate();
    });
    screenChanges_ = NotificationCenter::defaultCenter().observe(NSApplicationDidChangeScreenParametersNotification,
                                                                 [](const Notification&) { Application::shared().screensChanged(); });
}

DeskWindowServer::~DeskWindowServer() {
    desk_->setPainters(nullptr);
    // The sinks are cleared only by a link that attach() set routing on; one constructed directly
    // never installed them and must leave them alone.
    if (routing_) {
        desk_->setOwnEventSink(nullptr);
        desk_->setForeignEventSink(nullptr);
    }
}

std::shared_ptr<DeskWindowServer> DeskWindowServer::attach(std::shared_ptr<Desk> desk) {
    // A null argument means the current desk.
    if (!desk) desk = Desk::current();
    auto link = std::make_shared<DeskWindowServer>(desk);
    // The link owns a reference to the desk and the desk keeps the sinks, so a strong reference
    // captured here would form a cycle and the destructor would never run.
    std::weak_ptr<DeskWindowServer> weak = link;
    // A press on a status item is this application's, whichever window lies under the menu bar.
    auto statusItemTakes = [weak](const Event& e) {
        auto self = weak.lock();
        // Once the link is gone this answers false, and the event goes on to the application as an
        // ordinary one.
        return self && self->clickStatusItem(e);
    };
    desk->setOwnEventSink([statusItemTakes](const DeskEvent& e) {
        Event event = eventFrom(e);
        if (!statusItemTakes(event)) Application::shared().sendEvent(event);
    });
    // Events meant for other applications are only observed here, not dispatched as the
    // application's own, unless a status item takes the press.
    desk->setForeignEventSink([statusItemTakes](const DeskEvent& e) {
        Event event = eventFrom(e);
        if (!statusItemTakes(event)) Application::shared().observeForeignEvent(event);
    });
    link->routing_ = true;
    Application::shared().setWindowServer(link);
    return link;
}

Event DeskWindowServer::eventFrom(const DeskEvent& ns) {
    Event e;
    // The cast relies on EventType using the same numbers as the desk's event types; a new
    // enumerator must keep to that.
    e.type = static_cast<EventType>(ns.type());
    e.deskLocation = CGPoint{ns.location().x, ns.location().y};
    e.modifierFlags = ns.modifierFlags();
    e.rawModifierFlags = ns.cgEvent->flags;
    e.timestamp = ns.cgEvent->timestamp;
    int64_t under = ns.windowNumber();
    // Zero stands for no window. Negative numbers are folded into it before the cast, since -1
    // would otherwise become 4294967295.
    e.windowNumber = under > 0 ? uint32_t(under) : 0;
    e.clickCount = int(CGEventGetIntegerValueField(ns.cgEvent, kCGMouseEventClickState));
    e.buttonNumber = int(CGEventGetIntegerValueField(ns.cgEvent, kCGMouseEventButtonNumber));
    if (e.type == EventType::scrollWheel) {
        e.hasPreciseScrollingDeltas = CGEventGetIntegerValueField(ns.cgEvent, kCGScrollWheelEventIsContinuous) != 0;
        // Axis 1 is vertical and axis 2 horizontal.
        e.scrollingDeltaY = double(CGEventGetIntegerValueField(ns.cgEvent, kCGScrollWheelEventDeltaAxis1));
        e.scrollingDeltaX = double(CGEventGetIntegerValueField(ns.cgEvent, kCGScrollWheelEventDeltaAxis2));
        // When either delta of the desk event is nonzero, both replace the axis fields, so the
        // pair always comes from one source. Deltas of 0 vertically and 3 horizontally give
        // exactly 0 and 3, whatever the fields held.
        if (ns.deltaY() != 0 || ns.deltaX() != 0) {
            e.scrollingDeltaY = ns.deltaY();
            e.scrollingDeltaX = ns.deltaX();
        }
        e.phase = int(CGEventGetIntegerValueField(ns.cgEvent, kCGScrollWheelEventScrollPhase));
        e.momentumPhase = int(CGEventGetIntegerValueField(ns.cgEvent, kCGScrollWheelEventMomentumPhase));
        e.isDirectionInvertedFromDevice = CGEventGetIntegerValueField(ns.cgEvent, kVornScrollWheelEventInvertedFromDevice) != 0;
    }
    // Gesture events carry their phase in the desk event itself, while scroll events read theirs
    // from the scroll fields above.
    if ((e.type >= EventType::rotate && e.type <= EventType::endGesture) ||
        (e.type >= EventType::gesture && e.type <= EventType::pressure)) {
        e.deltaX = ns.deltaX();
        e.deltaY = ns.deltaY();
        e.phase = ns.phase();
        e.touchPhases = ns.cgEvent->touchPhases;
    }
    if (e.isKey()) {
        e.keyCode = ns.keyCode();
        e.isARepeat = CGEventGetIntegerValueField(ns.cgEvent, kCGKeyboardEventAutorepeat) != 0;
        auto it = usLayout().find(e.keyCode);
        // A change of modifier keys alone has a key code but types nothing, so it gets no
        // characters.
        if (it != usLayout().end() && e.type != EventType::flagsChanged) {
            bool shift = e.modifierFlags & NSEventModifierFlagShift;
            // Shift affects only `characters`: key code 18 with shift gives "!" there and "1"
            // here.
            e.charactersIgnoringModifiers = it->second.first;
            e.characters = shift ? it->second.second : it->second.first;
        }
    }
    return e;
}

// Answers whether a status item took the press, which decides in the sinks whether the application
// still sees the event. Only a left press counts; its release and other buttons pass through.
bool DeskWindowServer::clickStatusItem(const Event& event) const {
    if (event.type != EventType::leftMouseDown) return false;
    for (const DeskDisplay& d : desk_->displays()) {
        // The menu bar as the desk draws it: the top of the display above its visible frame.
        CGRect bar(d.frame.minX(), d.frame.minY(), d.frame.width(), desk_->visibleFrame(d).minY() - d.frame.minY());
        // With a display starting at y 0 and a visible frame starting at y 24, the bar is 24 high.
        // A display whose visible frame starts at its top has no bar and is skipped.
        if (bar.height() <= 0 || !bar.contains(event.deskLocation)) continue;
        // The slots come from the same function that paintStatusItems uses, so the area that
        // reacts follows the item widths that are drawn. The item's own click() gives the answer.
        for (auto& [item, slot] : DisplayPainter::statusItemSlots(bar))
            if (slot.contains(event.deskLocation)) return const_cast<StatusItem*>(item)->click();
    }
    return false;
}

uint32_t DeskWindowServer::registerWindow(const ServerWindow& window) {
    DeskWindow d = deskWindow(window);
    // The caller's number is dropped, and the desk's return value is the number to use in later
    // calls.
    d.number = 0;
    return desk_->registerOwnWindow(d);
}

void DeskWindowServer::updateWindow(const ServerWindow& window) { desk_->updateOwnWindow(deskWindow(window)); }
void DeskWindowServer::orderWindow(uint32_t number, WindowOrder order) { desk_->orderOwnWindow(number, order); }
void DeskWindowServer::unregisterWindow(uint32_t number) { desk_->unregisterOwnWindow(number); }

std::vector<ServerWindow> DeskWindowServer::windowList() const {
    std::vector<ServerWindow> list;
    for (const DeskWindow& d : desk_->windows()) {
        // A window may belong to a process the desk has no application for; its owner name is then
        // empty and it counts as not hidden.
        auto app = desk_->application(d.pid);
        ServerWindow w;
        w.number = d.number;
        w.ownerPid = d.pid;
        w.ownerName = app ? app->name : "";
        w.title = d.title;
        w.frame = d.bounds;
        w.level = d.layer;
        w.alpha = d.alpha;
        // Hiding an application affects its windows here, so `onScreen` can differ from the
        // `shown` flag that deskWindow() sets.
        w.onScreen = d.onScreen(app && app->hidden);
        w.own = d.own;
        list.push_back(w);
    }
    return list;
}

std::vector<NSScreen> DeskWindowServer::screens() const { return NSScreen::screensOf(*desk_); }

CGPoint DeskWindowServer::mouseLocation() const {
    CGPoint p = desk_->mouseLocation();
    return {p.x, p.y};
}

// Only asks the desk. The application's active state changes in the activation observer, when the
// desk reports who came to the front.
void DeskWindowServer::activateSelf() { desk_->activate(desk_->selfPid()); }
pid_t DeskWindowServer::selfPid() const { return desk_->selfPid(); }

bool DeskWindowServer::renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const {
    auto result = DeskRenderer::renderDisplay(*desk_, displayID, pngPath, scale);
    if (!result) {
        // `error` may be null, and it is written only on failure, so a caller must check the
        // result rather than the string.
        if (error) *error = result.error();
        return false;
    }
    return true;
}

}  // namespace vorn
