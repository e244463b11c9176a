// The menu bar on every display and the pop-up of the menus being tracked.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/KeySyms.h"
#include "Platform/x11/MonitorLayout.h"
#include "Platform/x11/X11Desk.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/EventConversion.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MenuPointer.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11WindowServer.h"

namespace vorn {

namespace {
// The menu bar's height on every display, as on the Mac.
constexpr double kMenuBarHeight = 24;
// How often a menu scrolls by an item while the pointer rests on its scroll arrow (seconds).
constexpr double kArrowScrollInterval = 0.06;
}  // namespace

void X11WindowServer::layoutMenuBars() {
    auto displays = desk_->displays();
    while (menuBars_.size() > displays.size()) {
        xcb_window_t id = menuBars_.back();
        menuBars_.pop_back();
        desk_->setOwnStrut(id, std::nullopt);
        dropPixmap(surfaces_[id]);
        xcb_destroy_window(c(), id);
        surfaces_.erase(id);
    }
    for (size_t i = 0; i < displays.size(); ++i) {
        CGRect bar(displays[i].frame.minX(), displays[i].frame.minY(), displays[i].frame.width(), kMenuBarHeight);
        if (i == menuBars_.size()) {
            ServerWindow w;
            w.title = "Menu Bar";
            w.level = WindowLevel::mainMenu;
            w.frame = bar;
            menuBars_.push_back(makeSurface(Kind::menuBar, w));
            surfaces_[menuBars_.back()].window.frame = CGRect();  // configured below
        }
        xcb_window_t id = menuBars_[i];
        Surface& s = surfaces_[id];
        s.display = displays[i].frame;
        s.bar = bar;
        if (s.window.frame == bar && s.mapped) continue;
        configure(id, s, bar);
        // The bar keeps the top of its display; tiles and other programs place below it.
        // Struts are in the server's pixels.
        const CGRect pixels = desk_->pixelScale().pixels(bar);
        x11::Strut strut;
        strut.partial = true;
        strut.top = pixels.maxY();
        strut.topStart = pixels.minX();
        strut.topEnd = pixels.maxX() - 1;
        auto& x = desk_->connection();
        x.setWords(id, x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                   {0, 0, uint32_t(strut.top), 0, 0, 0, 0, 0, uint32_t(strut.topStart), uint32_t(strut.topEnd), 0, 0});
        desk_->setOwnStrut(id, strut);
        setMapped(id, s, true);
    }
    desk_->connection().flush();
}

std::vector<DisplayPainter::OpenMenu> X11WindowServer::openMenus() const {
    auto it = surfaces_.find(popUp_);
    if (it == surfaces_.end() || !it->second.mapped) return {};
    return DisplayPainter::openMenus(it->second.display, it->second.bar);
}

void X11WindowServer::updateMenuPopUp() {
    for (xcb_window_t bar : menuBars_) markDirty(bar);  // a status item shows pressed while its menu is open
    std::optional<CGRect> frame;
    CGRect display, bar;
    for (xcb_window_t id : menuBars_) {
        const Surface& b = surfaces_.at(id);
        auto open = DisplayPainter::openMenus(b.display, b.bar);
        if (open.empty()) continue;
        CGRect all = open.front().frame;
        for (auto& m : open) all = all.unionWith(m.frame.offsetBy(0, 3)).unionWith(m.frame);
        frame = all.insetBy(-1, -1);
        display = b.display;
        bar = b.bar;
        break;
    }
    if (!frame) {
        if (popUp_ && surfaces_.count(popUp_)) setMapped(popUp_, surfaces_[popUp_], false);
        if (popUpGrabbed_) {
            xcb_ungrab_pointer(c(), XCB_CURRENT_TIME);
            xcb_ungrab_keyboard(c(), XCB_CURRENT_TIME);
            popUpGrabbed_ = false;
        }
        desk_->connection().flush();
        return;
    }
    if (!popUp_) {
        ServerWindow w;
        w.title = "Menu";
        w.level = WindowLevel::popUpMenu;
        w.frame = *frame;
        popUp_ = makeSurface(Kind::menuPopUp, w);
    }
    Surface& s = surfaces_[popUp_];
    s.display = display;
    s.bar = bar;
    configure(popUp_, s, *frame);
    s.dirty = false;
    markDirty(popUp_);
    setMapped(popUp_, s, true);
    restack();
    popUpGrabbed_ = true;
    grabForPopUp(0);
    desk_->connection().flush();
}

// While the menu tracks, every press and key is the menu's. A grab another client holds for a moment
// (a tap deciding about the press that opened the menu) is waited out, briefly.
void X11WindowServer::grabForPopUp(int attempt) {
    if (detached_ || !popUpGrabbed_ || !popUp_) return;
    uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    auto pointer = xcb_grab_pointer(c(), 0, popUp_, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                    XCB_NONE, XCB_CURRENT_TIME);
    auto keyboard = xcb_grab_keyboard(c(), 0, popUp_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto* p = xcb_grab_pointer_reply(c(), pointer, nullptr);
    auto* k = xcb_grab_keyboard_reply(c(), keyboard, nullptr);
    bool held = p && p->status == XCB_GRAB_STATUS_SUCCESS && k && k->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(p);
    std::free(k);
    if (held || attempt >= 40) return;
    loop_.after(0.025, [attempt] {
        if (X11WindowServer* s = current_) s->grabForPopUp(attempt + 1);
    });
}

void X11WindowServer::menuPopUpEvent(const xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        // The arrows, Return and Escape work the menus; other keys do nothing while they are open.
        auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (auto key = x11::keyCodeForKeysym(xcb_key_symbols_get_keysym(keySymbols_, e->detail, 0))) Menu::trackKey(*key);
        return;
    }
    if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY) return;
    auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
    CGPoint at = desk_->pixelScale().points(CGPoint{double(e->root_x), double(e->root_y)});
    menuPointer_ = at;
    MenuPointer::Motion motion;
    motion.at = at;
    const bool wheel = type != XCB_MOTION_NOTIFY && e->detail >= 4 && e->detail <= 7;
    if (type == XCB_MOTION_NOTIFY) {
        motion.kind = MenuPointer::Motion::Kind::move;
    } else if (wheel) {
        // A wheel step is one press of button 4 (up) or 5 (down); the sideways ones do nothing here.
        if (type != XCB_BUTTON_PRESS || e->detail > 5) return;
        motion.kind = MenuPointer::Motion::Kind::wheel;
        motion.wheel = e->detail == 4 ? -1 : 1;
    } else {
        motion.kind = type == XCB_BUTTON_PRESS ? MenuPointer::Motion::Kind::press : MenuPointer::Motion::Kind::release;
        motion.button = e->detail;
    }
    if (MenuPointer::handle([this] { return openMenus(); }, motion)) scrollUnderPointer();
}

// While the pointer rests on a menu's scroll arrow, the menu scrolls an item at a time.
void X11WindowServer::scrollUnderPointer() {
    if (arrowScrolling_) return;
    arrowScrolling_ = true;
    stepArrowScroll();
}

void X11WindowServer::stepArrowScroll() {
    MenuPointer::ArrowScroll arrow;
    if (!detached_) arrow = MenuPointer::scrollArrowUnder(openMenus(), menuPointer_);
    if (!arrow.menu) {
        arrowScrolling_ = false;
        return;
    }
    MenuPointer::scroll(*arrow.menu, arrow.by, menuPointer_, [this] { return openMenus(); });
    loop_.after(kArrowScrollInterval, [] {
        if (X11WindowServer* s = current_) s->stepArrowScroll();
    });
}

}  // namespace vorn
