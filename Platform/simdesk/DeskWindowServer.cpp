/*
 * Connects the application's window server interface to the simulated desk. Window calls are
 * translated between ServerWindow and DeskWindow and passed on, and the constructor installs the
 * painters through which the desk draws this application's parts. attach also routes the desk's
 * events: an open menu gets each one first, then a status item, and only what neither takes
 * reaches the Application. While the pointer rests on a menu's scroll arrow, a repeating timer on
 * the main run loop keeps the menu moving.
 */
#include "Platform/simdesk/DeskWindowServer.h"

#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "Platform/desk/DeskEvent.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/EventConversion.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MenuPointer.h"
#include "Platform/ui/StatusItem.h"

namespace vorn {

namespace {

// How often a menu scrolls by an item while the pointer rests on its scroll arrow (seconds).
constexpr double kArrowScrollInterval = 0.06;

// Marks the result as own, which makes the renderer hand it to the painter and keeps it out of the
// client window lists.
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

}  // namespace

DeskWindowServer::DeskWindowServer(std::shared_ptr<Desk> desk) : desk_(std::move(desk)) {
    // Installed for good: every render of a display draws this application's parts as they are now.
    auto painters = std::make_shared<DeskRenderer::Painters>();
    // The painters capture nothing from this object: they find the window by its number and wrap
    // the given context for the length of one call.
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
    following_ = DeskFollower(desk_->workspaceCenter(), desk_->selfPid(), nullptr);
}

DeskWindowServer::~DeskWindowServer() {
    desk_->setPainters(nullptr);
    // Only attach sets the sinks, so a server constructed directly leaves those of another one in
    // place.
    if (routing_) {
        desk_->setOwnEventSink(nullptr);
        desk_->setForeignEventSink(nullptr);
    }
}

// Uses the current desk when given none. Events are routed only for a server made here, because
// the sinks need a weak pointer to an object that is already shared.
std::shared_ptr<DeskWindowServer> DeskWindowServer::attach(std::shared_ptr<Desk> desk) {
    if (!desk) desk = Desk::current();
    auto link = std::make_shared<DeskWindowServer>(desk);
    // The desk stores the sinks and the server holds the desk, so a strong pointer here would form
    // a cycle and the destructor would never run. Once the server is gone, events go straight to
    // the Application.
    std::weak_ptr<DeskWindowServer> weak = link;
    // A press on a status item is this application's, whichever window lies under the menu bar.
    auto statusItemTakes = [weak](const Event& e) {
        auto self = weak.lock();
        // Menus come first: while one shows, it takes the press, and the status item under the
        // pointer is not clicked as well.
        return self && (self->menusTake(e) || self->clickStatusItem(e));
    };
    desk->setOwnEventSink([statusItemTakes](const DeskEvent& e) {
        Event event = eventFrom(e);
        if (!statusItemTakes(event)) Application::shared().sendEvent(event);
    });
    desk->setForeignEventSink([statusItemTakes](const DeskEvent& e) {
        Event event = eventFrom(e);
        if (!statusItemTakes(event)) Application::shared().observeForeignEvent(event);
    });
    link->routing_ = true;
    Application::shared().setWindowServer(link);
    return link;
}

Event DeskWindowServer::eventFrom(const DeskEvent& ns) { return EventConversion::eventFrom(ns.cgEvent); }

// Acts on a left press only. The answer is that of the item's click, so an item that declines lets
// the event go on to the Application.
bool DeskWindowServer::clickStatusItem(const Event& event) const {
    if (event.type != EventType::leftMouseDown) return false;
    for (const DeskDisplay& d : desk_->displays()) {
        // The menu bar as the desk draws it: the top of the display above its visible frame.
        CGRect bar(d.frame.minX(), d.frame.minY(), d.frame.width(), desk_->visibleFrame(d).minY() - d.frame.minY());
        if (bar.height() <= 0 || !bar.contains(event.deskLocation)) continue;
        for (auto& [item, slot] : DisplayPainter::statusItemSlots(bar))
            if (slot.contains(event.deskLocation)) return const_cast<StatusItem*>(item)->click();
    }
    return false;
}

// Returns the menus of the first display that has any. The result can be empty although a menu is
// tracked, which menusTake treats as not showing yet.
std::vector<DisplayPainter::OpenMenu> DeskWindowServer::shownMenus() const {
    if (!Menu::tracked()) return {};
    for (const DeskDisplay& d : desk_->displays()) {
        CGRect bar(d.frame.minX(), d.frame.minY(), d.frame.width(), desk_->visibleFrame(d).minY() - d.frame.minY());
        if (auto open = DisplayPainter::openMenus(d.frame, bar); !open.empty()) return open;
    }
    return {};
}

bool DeskWindowServer::menusTake(const Event& event) {
    if (!Menu::tracked()) return false;
    // Read before the key is handled, so the answer depends on what was showing when the event
    // came.
    const bool shown = !shownMenus().empty();
    switch (event.type) {
        case EventType::keyDown:
            // The keys a menu knows work it even before it shows; while it shows, the others do nothing.
            return Menu::trackKey(event.keyCode) || shown;
        case EventType::keyUp: return shown;
        default: break;
    }
    // A tracked menu that does not show yet takes keys, but leaves the pointer to the windows.
    if (!shown) return false;
    MenuPointer::Motion motion;
    motion.at = event.deskLocation;
    switch (event.type) {
        case EventType::mouseMoved:
        case EventType::leftMouseDragged:
        case EventType::rightMouseDragged:
        case EventType::otherMouseDragged: motion.kind = MenuPointer::Motion::Kind::move; break;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
        case EventType::otherMouseUp: {
            const bool down = event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
                              event.type == EventType::otherMouseDown;
            motion.kind = down ? MenuPointer::Motion::Kind::press : MenuPointer::Motion::Kind::release;
            motion.button = event.type == EventType::leftMouseDown || event.type == EventType::leftMouseUp     ? 1
                            : event.type == EventType::rightMouseDown || event.type == EventType::rightMouseUp ? 3
                                                                                                               : 2;
            break;
        }
        case EventType::scrollWheel:
            // A purely sideways scroll moves nothing, yet it is taken so that it can't scroll a
            // window behind the menu.
            if (event.scrollingDeltaY == 0) return true;
            // A positive delta turns the wheel up: the menu shows what lies above.
            motion.kind = MenuPointer::Motion::Kind::wheel;
            // Only the sign counts: a delta of 12 gives -1 and one of -0.5 gives 1, so each event
            // is one step.
            motion.wheel = event.scrollingDeltaY > 0 ? -1 : 1;
            break;
        case EventType::mouseEntered:
        case EventType::mouseExited: return true;
        default: return false;
    }
    // Kept for the timer, which looks here at each step to see whether the pointer is still on an
    // arrow. It has to be stored before the first step below.
    menuPointer_ = motion.at;
    // The flag allows one chain of timers at a time; without it, each further move over the arrow
    // would start another and the menu would speed up. The menus are passed as a function so they
    // can be read again after a change.
    if (MenuPointer::handle([this] { return shownMenus(); }, motion) && !arrowScrolling_) {
        arrowScrolling_ = true;
        stepArrowScroll();
    }
    return true;
}

void DeskWindowServer::stepArrowScroll() {
    const auto arrow = MenuPointer::scrollArrowUnder(shownMenus(), menuPointer_);
    if (!arrow.menu) {
        arrowScrolling_ = false;
        return;
    }
    MenuPointer::scroll(*arrow.menu, arrow.by, menuPointer_, [this] { return shownMenus(); });
    // A waiting timer does not keep the server alive; if it is gone by then, the chain simply
    // stops.
    std::weak_ptr<DeskWindowServer> weak = weak_from_this();
    RunLoop::main().after(kArrowScrollInterval, [weak] {
        if (auto self = weak.lock()) self->stepArrowScroll();
    });
}

uint32_t DeskWindowServer::registerWindow(const ServerWindow& window) {
    DeskWindow d = deskWindow(window);
    // The desk assigns the number, so any value in the request is dropped. The caller must put the
    // returned one into the ServerWindow it later passes to updateWindow.
    d.number = 0;
    return desk_->registerOwnWindow(d);
}

void DeskWindowServer::updateWindow(const ServerWindow& window) { desk_->updateOwnWindow(deskWindow(window)); }
void DeskWindowServer::orderWindow(uint32_t number, WindowOrder order) { desk_->orderOwnWindow(number, order); }
void DeskWindowServer::unregisterWindow(uint32_t number) { desk_->unregisterOwnWindow(number); }

std::vector<ServerWindow> DeskWindowServer::windowList() const {
    std::vector<ServerWindow> list;
    for (const DeskWindow& d : desk_->windows()) {
        // Looked up separately from the window list, so the application may be unknown by now. Its
        // window is still listed, with an empty owner name and counted as not hidden.
        auto app = desk_->application(d.pid);
        ServerWindow w;
        w.number = d.number;
        w.ownerPid = d.pid;
        w.ownerName = app ? app->name : "";
        w.title = d.title;
        w.frame = d.bounds;
        w.level = d.layer;
        w.alpha = d.alpha;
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

void DeskWindowServer::activateSelf() { desk_->activate(desk_->selfPid()); }
pid_t DeskWindowServer::selfPid() const { return desk_->selfPid(); }

// Turns the renderer's result into a bool. The error text is written only on failure and may be
// left null by a caller that does not want it.
bool DeskWindowServer::renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const {
    auto result = DeskRenderer::renderDisplay(*desk_, displayID, pngPath, scale);
    if (!result) {
        if (error) *error = result.error();
        return false;
    }
    return true;
}

}  // namespace vorn
