#include "Platform/x11/X11WindowServer.h"

#include <cairo.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/x11/KeySyms.h"
#include "Platform/x11/MonitorLayout.h"
#include "Platform/x11/X11Desk.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/LayerDamage.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/log/SystemLog.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DisplayLink.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/EventConversion.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MenuTracking.h"
#include "Platform/ui/StatusItem.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11Cursors.h"
#include "Platform/x11/X11Drops.h"
#include "Platform/x11/X11FlatRuns.h"
#include "Platform/x11/X11Pasteboard.h"
#include "Platform/x11/X11PictureDifference.h"

namespace vorn {

X11WindowServer* X11WindowServer::current_ = nullptr;

namespace {

const Color kMenuBarColor = Color::rgb(0.93, 0.93, 0.95);
// A window's separate damaged rectangles drawn one by one before they are drawn as their union.
constexpr size_t kMostDamageRects = 16;
// The most bytes of picture sent in one image request (well under the server's request limit).
constexpr size_t kImageRequestBytes = 256 * 1024;
// The most rectangles in one fill request (well under the server's request limit too).
constexpr size_t kFillRequestRectangles = 8192;
// The most image pieces of a change copied to the window one by one; more are copied as their box.
constexpr size_t kMostImageCopies = 64;

constexpr uint32_t kOwnEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                XCB_EVENT_MASK_FOCUS_CHANGE;

// The window type other programs see for a level.
const char* windowTypeFor(int level) {
    if (level < WindowLevel::normal) return "_NET_WM_WINDOW_TYPE_DESKTOP";
    if (level < WindowLevel::floating) return "_NET_WM_WINDOW_TYPE_NORMAL";
    if (level < WindowLevel::modalPanel) return "_NET_WM_WINDOW_TYPE_UTILITY";
    if (level < WindowLevel::dock) return "_NET_WM_WINDOW_TYPE_DIALOG";
    if (level < WindowLevel::popUpMenu) return "_NET_WM_WINDOW_TYPE_DOCK";
    if (level < WindowLevel::screenSaver) return "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    return "_NET_WM_WINDOW_TYPE_NOTIFICATION";
}

xcb_visualtype_t* visualOf(xcb_screen_t* screen, xcb_visualid_t id, uint8_t* depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) {
                if (depth) *depth = d.data->depth;
                return v.data;
            }
    return nullptr;
}

xcb_visualid_t argbVisualOf(xcb_screen_t* screen) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
    }
    return 0;
}

// A frame in points as the server's whole pixels, never empty.
CGRect inPixels(const x11::PixelScale& scale, const CGRect& r) {
    CGRect p = scale.pixels(r);
    return CGRect(p.minX(), p.minY(), std::max(1.0, p.width()), std::max(1.0, p.height()));
}

// The parts of a picture that are painted (alpha at least half), as rectangles: runs of each row,
// rows with the same runs merged.
std::vector<xcb_rectangle_t> paintedRectangles(const Bitmap& picture) {
    std::vector<xcb_rectangle_t> out;
    cairo_surface_t* s = picture.surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), w = picture.width(), h = picture.height();
    std::vector<std::pair<int, int>> open, runs;
    int openFrom = 0;
    auto flush = [&](int row) {
        for (auto& [x0, x1] : open)
            out.push_back({int16_t(x0), int16_t(openFrom), uint16_t(x1 - x0), uint16_t(row - openFrom)});
    };
    for (int y = 0; y <= h; ++y) {
        runs.clear();
        if (y < h) {
            const uint32_t* px = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < w;) {
                while (x < w && (px[x] >> 24) < 128) ++x;
                int start = x;
                while (x < w && (px[x] >> 24) >= 128) ++x;
                if (x > start) runs.emplace_back(start, x);
            }
        }
        if (runs != open) {
            flush(y);
            open = runs;
            openFrom = y;
        }
    }
    return out;
}

bool everyPixelOpaque(const Bitmap& picture) {
    cairo_surface_t* s = picture.surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < picture.height(); ++y) {
        const uint32_t* px = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < picture.width(); ++x)
            if ((px[x] >> 24) != 0xff) return false;
    }
    return true;
}

// Copies `w` × `h` pixels from (sx, sy) of one image surface to (x, y) of another, both of 32-bit
// pixels, row by row (a cairo context for it costs more than the copy); what lies outside either is
// left out.
void copyPixels(cairo_surface_t* to, int x, int y, cairo_surface_t* from, int sx, int sy, int w, int h) {
    const int left = std::max({0, -x, -sx}), top = std::max({0, -y, -sy});
    w = std::min({w, cairo_image_surface_get_width(to) - x, cairo_image_surface_get_width(from) - sx});
    h = std::min({h, cairo_image_surface_get_height(to) - y, cairo_image_surface_get_height(from) - sy});
    if (w <= left || h <= top) return;
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    const size_t st = size_t(cairo_image_surface_get_stride(to)), sf = size_t(cairo_image_surface_get_stride(from));
    unsigned char* dst = cairo_image_surface_get_data(to);
    const unsigned char* src = cairo_image_surface_get_data(from);
    for (int r = top; r < h; ++r)
        std::memcpy(dst + size_t(y + r) * st + size_t(x + left) * 4, src + size_t(sy + r) * sf + size_t(sx + left) * 4,
                    size_t(w - left) * 4);
    cairo_surface_mark_dirty_rectangle(to, x + left, y + top, w - left, h - top);
}

}  // namespace

X11WindowServer::X11WindowServer(std::shared_ptr<X11Desk> desk, RunLoop& loop) : desk_(std::move(desk)), loop_(loop) {}

xcb_connection_t* X11WindowServer::c() const { return desk_->connection().raw(); }

std::shared_ptr<X11WindowServer> X11WindowServer::attach(std::shared_ptr<X11Desk> desk, RunLoop& loop) {
    std::shared_ptr<X11WindowServer> link(new X11WindowServer(std::move(desk), loop));
    X11WindowServer* self = link.get();
    auto& x = link->desk_->connection();
    // True alpha only where a compositing manager blends windows; plain X shows them opaque.
    auto* cm = xcb_get_selection_owner_reply(link->c(), xcb_get_selection_owner(link->c(), x.atom("_NET_WM_CM_S0")), nullptr);
    if (cm && cm->owner != XCB_NONE) {
        link->argbVisual_ = argbVisualOf(x.screen());
        if (link->argbVisual_) {
            link->argbColormap_ = xcb_generate_id(link->c());
            xcb_create_colormap(link->c(), XCB_COLORMAP_ALLOC_NONE, link->argbColormap_, x.root(), link->argbVisual_);
        }
    }
    std::free(cm);
    link->keySymbols_ = xcb_key_symbols_alloc(link->c());
    link->presenter_ = DisplayLink::make(DisplayLink::defaultRefreshRate, [self](DisplayLink&) { self->tick(); }, loop);
    link->presenter_->setPaused(true);
    current_ = self;
    LayerChanges::setObserver(&X11WindowServer::layerChanged);
    MenuTracking::setObserver(&X11WindowServer::trackingChanged);
    SystemBeep::setSounder(&X11WindowServer::beep);
    X11Desk::OwnWindowHooks hooks;
    hooks.events = [self](const xcb_generic_event_t* e) { return self->handle(e); };
    hooks.restacked = [self] { self->restack(); };
    hooks.ownsInput = [self](bool keys) { return keys ? self->focused_ != 0 : self->pointerOver_ != 0 || self->popUpGrabbed_; };
    hooks.rescaled = [self] { self->rescale(); };
    hooks.touchpad = [self](const CGEventRef& e) { self->touchpadEvent(e); };
    link->desk_->setOwnWindowHooks(std::move(hooks));
    link->following_ = DeskFollower(link->desk_->workspaceCenter(), getpid(), [self] { self->layoutMenuBars(); });
    // The general pasteboard is the CLIPBOARD selection, the selection pasteboard PRIMARY.
    if (auto board = X11Pasteboard::start(x.displayName(), loop)) link->pasteboard_ = std::move(*board);
    else SystemLog::warning("the pasteboard is not shared with other X programs: " + board.error());
    link->drops_ = std::make_unique<X11Drops>(x, link->desk_->pixelScale(), link->pasteboard_.get());
    Application::shared().setWindowServer(link);
    link->layoutMenuBars();
    x.flush();
    return link;
}

X11WindowServer::~X11WindowServer() { detach(); }

void X11WindowServer::detach() {
    if (detached_) return;
    detached_ = true;
    if (current_ == this) {
        current_ = nullptr;
        LayerChanges::setObserver(nullptr);
        MenuTracking::setObserver(nullptr);
        SystemBeep::setSounder(nullptr);
    }
    desk_->setOwnWindowHooks({});
    drops_.reset();
    pasteboard_.reset();
    following_ = {};
    if (presenter_) presenter_->invalidate();
    presenter_.reset();
    if (popUpGrabbed_) {
        xcb_ungrab_pointer(c(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(c(), XCB_CURRENT_TIME);
    }
    for (auto& [id, s] : surfaces_) {
        if (s.kind == Kind::menuBar) desk_->setOwnStrut(id, std::nullopt);
        dropPixmap(s);
        xcb_destroy_window(c(), id);
    }
    surfaces_.clear();
    order_.clear();
    desk_->setOwnWindows({});
    menuBars_.clear();
    popUp_ = 0;
    cursors_.reset();
    if (argbColormap_) xcb_free_colormap(c(), argbColormap_);
    if (keySymbols_) xcb_key_symbols_free(keySymbols_);
    keySymbols_ = nullptr;
    desk_->connection().flush();
}

// ---- Windows

xcb_window_t X11WindowServer::create(const CGRect& frame, bool overrideRedirect) {
    xcb_screen_t* screen = desk_->connection().screen();
    xcb_window_t id = xcb_generate_id(c());
    CGRect f = inPixels(desk_->pixelScale(), frame);
    // No background: the pixmap copy paints every pixel, so nothing flashes before it.
    if (argbVisual_) {
        uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, uint32_t(overrideRedirect), kOwnEvents, argbColormap_};
        xcb_create_window(c(), 32, id, screen->root, int16_t(f.minX()), int16_t(f.minY()), uint16_t(f.width()),
                          uint16_t(f.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, argbVisual_,
                          XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                              XCB_CW_COLORMAP,
                          values);
    } else {
        uint32_t values[] = {XCB_BACK_PIXMAP_NONE, uint32_t(overrideRedirect), kOwnEvents};
        xcb_create_window(c(), XCB_COPY_FROM_PARENT, id, screen->root, int16_t(f.minX()), int16_t(f.minY()),
                          uint16_t(f.width()), uint16_t(f.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }
    auto& x = desk_->connection();
    // On every workspace, and owned by this process.
    x.setWords(id, x.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
    x.setWords(id, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {uint32_t(getpid())});
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 10, "vorn\0Vorn\0");
    if (cursor_) xcb_change_window_attributes(c(), id, XCB_CW_CURSOR, &cursor_);
    return id;
}

void X11WindowServer::setWindowType(xcb_window_t id, Surface& s) {
    if (s.typeLevel == s.window.level) return;
    s.typeLevel = s.window.level;
    auto& x = desk_->connection();
    const char* type = s.kind == Kind::menuBar     ? "_NET_WM_WINDOW_TYPE_DOCK"
                       : s.kind == Kind::menuPopUp ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                                                   : windowTypeFor(s.window.level);
    x.setWords(id, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {x.atom(type)});
    // Pop-ups and what stands above them place themselves; the manager (this process) leaves them be.
    uint32_t overrideRedirect = s.window.level >= WindowLevel::popUpMenu || s.kind == Kind::menuPopUp;
    xcb_change_window_attributes(c(), id, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
}

xcb_window_t X11WindowServer::makeSurface(Kind kind, const ServerWindow& window) {
    xcb_window_t id = create(window.frame, kind == Kind::menuPopUp || window.level >= WindowLevel::popUpMenu);
    Surface& s = surfaces_[id];
    s.kind = kind;
    s.window = window;
    s.window.number = id;
    s.window.own = true;
    s.window.ownerPid = getpid();
    setWindowType(id, s);
    if (kind == Kind::kit && drops_) drops_->markAware(id);
    if (!window.title.empty()) desk_->connection().setTitle(id, window.title);
    return id;
}

uint32_t X11WindowServer::registerWindow(const ServerWindow& window) {
    // Windows made while the program ends have no display left: numbers that name nothing.
    if (detached_) return ++numbersAfterDetach_;
    xcb_window_t id = makeSurface(Kind::kit, window);
    order_.insert(order_.begin(), id);
    return id;
}

void X11WindowServer::configure(xcb_window_t id, Surface& s, const CGRect& frame) {
    CGRect was = inPixels(desk_->pixelScale(), s.window.frame), now = inPixels(desk_->pixelScale(), frame);
    s.window.frame = frame;
    if (was == now) return;
    uint32_t values[] = {uint32_t(int32_t(now.minX())), uint32_t(int32_t(now.minY())), uint32_t(now.width()),
                         uint32_t(now.height())};
    xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (was.size != now.size) markDirty(id);
}

void X11WindowServer::rescale() {
    // The same frames in points take other pixels now: every window is placed and drawn anew.
    for (auto& [id, s] : surfaces_) {
        const CGRect now = inPixels(desk_->pixelScale(), s.window.frame);
        uint32_t values[] = {uint32_t(int32_t(now.minX())), uint32_t(int32_t(now.minY())), uint32_t(now.width()),
                             uint32_t(now.height())};
        xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        dropPixmap(s);
        markDirty(id);
    }
    desk_->connection().flush();
}

void X11WindowServer::setMapped(xcb_window_t id, Surface& s, bool mapped) {
    if (s.mapped == mapped) return;
    s.mapped = mapped;
    if (mapped) {
        xcb_map_window(c(), id);
        restack();
        markDirty(id);
    } else {
        xcb_unmap_window(c(), id);
        // Only windows on screen keep a back buffer.
        dropPixmap(s);
        if (pointerOver_ == id) pointerOver_ = 0;
        if (focused_ == id) focused_ = 0;
    }
}

void X11WindowServer::updateWindow(const ServerWindow& window) {
    auto it = surfaces_.find(window.number);
    if (it == surfaces_.end()) return;
    xcb_window_t id = it->first;
    Surface& s = it->second;
    auto& x = desk_->connection();
    if (window.title != s.window.title) {
        x.setTitle(id, window.title);
    }
    if (window.alpha != s.window.alpha) {
        // A compositing manager fades the window; plain X shows it whole (and not at all at 0).
        if (window.alpha >= 1) x.remove(id, x.atom("_NET_WM_WINDOW_OPACITY"));
        else x.setWords(id, x.atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, {uint32_t(window.alpha * 0xFFFFFFFFu)});
        markDirty(id);
    }
    if (window.ignoresMouseEvents != s.passThrough) {
        s.passThrough = window.ignoresMouseEvents;
        // Clicks pass through a window whose input shape is empty.
        if (s.passThrough)
            xcb_shape_rectangles(c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
        else xcb_shape_mask(c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    }
    bool levelChanged = window.level != s.window.level;
    configure(id, s, window.frame);
    CGRect frame = s.window.frame;
    s.window.title = window.title;
    s.window.level = window.level;
    s.window.alpha = window.alpha;
    s.window.onScreen = window.onScreen;
    s.window.ignoresMouseEvents = window.ignoresMouseEvents;
    s.window.frame = frame;
    if (levelChanged) {
        setWindowType(id, s);
        restack();
    }
    setMapped(id, s, window.onScreen && window.alpha > 0);
    publishOwnWindows();
    x.flush();
}

void X11WindowServer::orderWindow(uint32_t number, WindowOrder order) {
    if (detached_) return;
    auto it = std::find(order_.begin(), order_.end(), number);
    if (it == order_.end()) return;
    order_.erase(it);
    if (order == WindowOrder::front) order_.insert(order_.begin(), number);
    else order_.push_back(number);
    restack();
}

void X11WindowServer::unregisterWindow(uint32_t number) {
    auto it = surfaces_.find(number);
    if (it == surfaces_.end()) return;
    if (drops_) drops_->forget(number);
    dropPixmap(it->second);
    xcb_destroy_window(c(), number);
    surfaces_.erase(it);
    std::erase(order_, number);
    if (pointerOver_ == number) pointerOver_ = 0;
    if (focused_ == number) focused_ = 0;
    if (lastRootWindow_ == number) lastRoot_ = nullptr, lastRootWindow_ = 0;
    publishOwnWindows();
    desk_->connection().flush();
}

// Own windows at a level below normal lie under every client; the rest above the clients, by level
// and, within a level, in the kit's order. The manager restacks its clients at the bottom, so this
// runs again after it does.
void X11WindowServer::restack() {
    if (detached_) return;
    struct Entry {
        xcb_window_t id;
        int level;
        size_t rank;  // 0 the front
    };
    std::vector<Entry> entries;
    for (auto& [id, s] : surfaces_) {
        if (!s.mapped) continue;
        size_t rank = size_t(std::find(order_.begin(), order_.end(), id) - order_.begin());
        entries.push_back({id, s.window.level, rank});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.level != b.level ? a.level < b.level : a.rank > b.rank;
    });
    // Below the clients: the lowest goes to the bottom last.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->level >= WindowLevel::normal) continue;
        uint32_t mode = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c(), it->id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    // Above the clients, each raised to the top in turn: the tiles, panels and bars, the clients'
    // dialogs, the pop-up menus and alerts, and the full-screen clients with what they own.
    const X11Desk::RaisedClients raised = desk_->raisedClients();
    auto toTop = [&](xcb_window_t id) {
        uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c(), id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    };
    for (auto& e : entries)
        if (e.level >= WindowLevel::normal && e.level < WindowLevel::modalPanel) toTop(e.id);
    for (uint32_t dialog : raised.dialogs) toTop(dialog);
    for (auto& e : entries)
        if (e.level >= WindowLevel::modalPanel) toTop(e.id);
    for (uint32_t client : raised.fullScreen) toTop(client);
    desk_->connection().flush();
    publishOwnWindows();
}

void X11WindowServer::publishOwnWindows() {
    std::vector<WindowListEntry> own;
    for (auto& w : kitWindowsFrontToBack()) {
        WindowListEntry e;
        e.number = w.number;
        e.pid = w.ownerPid;
        e.layer = w.level;
        e.bounds = w.frame;
        e.alpha = w.alpha;
        e.title = w.title;
        e.ownerName = Application::shared().identity().name;
        e.onScreen = w.onScreen;
        own.push_back(std::move(e));
    }
    desk_->setOwnWindows(std::move(own));
}

// The menu bars and the menu pop-up are the window server's part, as on the Mac: not listed.
std::vector<ServerWindow> X11WindowServer::kitWindowsFrontToBack() const {
    std::vector<ServerWindow> out;
    for (xcb_window_t id : order_) out.push_back(surfaces_.at(id).window);
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.level > b.level; });
    return out;
}

std::vector<ServerWindow> X11WindowServer::windowList() const {
    // Own windows above the clients, then the clients, then own windows below normal.
    std::vector<ServerWindow> above, below;
    for (auto& w : kitWindowsFrontToBack()) (w.level < WindowLevel::normal ? below : above).push_back(w);
    for (auto& client : desk_->clients()) {
        ServerWindow w;
        w.number = client.window;
        w.ownerPid = client.pid;
        w.ownerName = client.app;
        w.title = client.title;
        w.frame = client.frame;
        w.onScreen = !client.minimized;
        above.push_back(w);
    }
    above.insert(above.end(), below.begin(), below.end());
    return above;
}

std::vector<NSScreen> X11WindowServer::screens() const { return NSScreen::screens(); }
CGPoint X11WindowServer::mouseLocation() const { return desk_->mouseLocation(); }
pid_t X11WindowServer::selfPid() const { return getpid(); }

void X11WindowServer::activateSelf() {
    if (Window* key = Application::shared().keyWindow()) setKeyWindow(key->windowNumber());
}

void X11WindowServer::setKeyWindow(uint32_t number) {
    if (detached_) return;
    auto it = surfaces_.find(number);
    if (it == surfaces_.end() || !it->second.mapped) return;
    xcb_set_input_focus(c(), XCB_INPUT_FOCUS_POINTER_ROOT, number, XCB_CURRENT_TIME);
    desk_->connection().flush();
}

std::string X11WindowServer::portalWindowName(uint32_t number) const {
    char text[24];
    std::snprintf(text, sizeof text, "x11:%x", number);
    return text;
}

void X11WindowServer::setCursor(const std::string& name) {
    if (detached_) return;
    if (!cursors_) cursors_ = std::make_unique<X11Cursors>(c(), desk_->connection().screen());
    uint32_t cursor = cursors_->cursor(name);
    if (cursor_ == cursor) return;
    cursor_ = cursor;
    for (auto& [id, s] : surfaces_) xcb_change_window_attributes(c(), id, XCB_CW_CURSOR, &cursor_);
    desk_->connection().flush();
}

void X11WindowServer::beep() {
    if (current_) {
        xcb_bell(current_->c(), 0);
        current_->desk_->connection().flush();
    }
}

// ---- Drawing

void X11WindowServer::dropPixmap(Surface& s) {
    if (s.gc) xcb_free_gc(c(), s.gc);
    if (s.pixmap) xcb_free_pixmap(c(), s.pixmap);
    s.gc = 0;
    s.foreground.reset();
    s.pixmap = 0;
    s.width = s.height = 0;
    s.shown = Bitmap();
    s.fadeFrames.forget();
}

void X11WindowServer::markDirty(xcb_window_t id) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    it->second.dirty = true;
    it->second.damageWhole = true;
    it->second.fade.reset();
    it->second.begunOnly = false;
    it->second.fadeFrames.settle(it->second.shown);
    it->second.fadeFrames.forget();
    if (it->second.mapped) wakePresenter();
}

void X11WindowServer::markDamage(xcb_window_t id, const CGRect& rect) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    Surface& s = it->second;
    if (!markingFade_) {
        s.fade.reset();
        s.fadeFrames.settle(s.shown);
        s.fadeFrames.forget();
    }
    if (!s.dirty) {
        s.dirty = true;
        s.damageWhole = false;
        s.damage.clear();
        s.begunOnly = markingBegun_;
    } else if (!markingBegun_) {
        s.begunOnly = false;
    }
    if (!s.damageWhole) {
        // Rectangles that touch are joined (again and again, as a join may reach a third); past a
        // handful they are drawn as one.
        CGRect joined = rect;
        for (size_t i = 0; i < s.damage.size();)
            if (s.damage[i].insetBy(-4, -4).intersects(joined)) {
                joined = joined.unionWith(s.damage[i]);
                s.damage.erase(s.damage.begin() + long(i));
                i = 0;
            } else {
                ++i;
            }
        s.damage.push_back(joined);
        if (s.damage.size() > kMostDamageRects) {
            for (const CGRect& r : s.damage) joined = joined.unionWith(r);
            s.damage = {joined};
        }
    }
    if (s.mapped) wakePresenter(true);
}

void X11WindowServer::wakePresenter(bool soon) {
    if (!presenter_) return;
    // A change is shown on the display's next frame, whatever pace an animation set.
    presenter_->setPreferredFramesPerSecond(0);
    presenter_->setNextFrameAt(0);
    if (!presenter_->isPaused() || presentPosted_) return;
    if (!soon || loop_.now() - lastPresent_ < presenter_->duration()) {
        presenter_->setPaused(false);
        return;
    }
    // At rest, and a frame after the last at the soonest: drawn once whoever made the change is
    // done, without a wake-up of its own.
    presentPosted_ = true;
    loop_.post([] {
        if (X11WindowServer* self = current_) {
            self->presentPosted_ = false;
            self->tick();
        }
    });
}

void X11WindowServer::tick() {
    // Set first: what this frame marks for the next (an animation) waits for the next frame.
    lastPresent_ = loop_.now();
    presentDirty();
    bool anyDirty = false;
    for (auto& [id, s] : surfaces_) anyDirty = anyDirty || (s.dirty && s.mapped);
    // At rest the presenter sleeps: no frame until something changes; an animation keeps it going.
    if (presenter_) presenter_->setPaused(!anyDirty);
}

void X11WindowServer::presentDirty() {
    if (detached_) return;
    double now = currentMediaTime();
    // The pace of the next frame: the highest rate an animation under way needs (0: every frame).
    std::optional<double> pace;
    // While every animation under way is a linear fade, the next frame is the first that one of them
    // needs: when its picture has gone a step further than now.
    std::optional<double> nextFade;
    bool onlyFades = true;
    for (auto& [id, s] : surfaces_) {
        if (!s.dirty || !s.mapped) continue;
        s.dirty = false;
        const bool whole = s.damageWhole;
        s.damageWhole = true;
        if (whole || !paintDamage(id, s)) paint(id, s);
        s.fade.reset();
        // A window whose animation runs is painted again on a later frame: only where its
        // animations draw when they only recolour, and as often as they need.
        Window* w = s.kind == Kind::kit ? Application::shared().windowWithNumber(id) : nullptr;
        if (!w || !w->contentView()) continue;
        // A tree found still stays still until a layer or an animation is added or changed (a
        // readout's new text does not start one), and a linear fade stays one until its end: the walk
        // over the whole tree is spared.
        const uint64_t generation = LayerChanges::generation();
        const Layer* root = w->contentView()->layer().get();
        const bool known = s.walked && s.walkedRoot == root && s.walkedGeneration == generation &&
                           (!s.walked->any || (s.walked->fade && now < s.walked->fade->to));
        if (!known) {
            s.walked = LayerDamage::animated(*root, now);
            s.walkedRoot = root;
            s.walkedGeneration = generation;
        }
        const LayerDamage::Animated& moving = *s.walked;
        if (!moving.any) continue;
        if (moving.places && moving.fade && now < moving.fade->to) {
            const double at = moving.fade->nextStep(now, LayerDamage::kLargestFadeStep);
            nextFade = std::min(nextFade.value_or(at), at);
        } else {
            onlyFades = false;
        }
        if (moving.places) {
            const bool clean = !s.dirty;
            markingFade_ = true;
            for (const CGRect& r : *moving.places) markDamage(id, r);
            markingFade_ = false;
            if (clean && moving.fade) {
                s.fade = moving.fade;
                s.fadeGeneration = generation;
            }
        } else {
            markDirty(id);
        }
        pace = pace && (*pace == 0 || moving.framesPerSecond == 0) ? 0 : std::max(pace.value_or(0), moving.framesPerSecond);
    }
    if (pace && presenter_) presenter_->setPreferredFramesPerSecond(*pace);
    if (presenter_) presenter_->setNextFrameAt(pace && onlyFades && nextFade ? loop_.now() + (*nextFade - now) : 0);
    desk_->connection().flush();
}

Bitmap X11WindowServer::picture(Surface& s, bool& drawn) {
    // Drawn in points at the display's pixels per point.
    const double scale = desk_->backingScale();
    const CGRect pixels = inPixels(desk_->pixelScale(), s.window.frame);
    const CGRect f(s.window.frame.minX(), s.window.frame.minY(), pixels.width() / scale, pixels.height() / scale);
    Bitmap bitmap(int(pixels.width()), int(pixels.height()));
    GraphicsContext ctx(bitmap, scale);
    drawn = true;
    painting_ = true;
    switch (s.kind) {
        case Kind::kit:
            drawn = DisplayPainter::paintOwnWindow(s.window.number, ctx, true);  // a fresh, clear picture
            break;
        case Kind::menuBar:
            ctx.setFillColor(kMenuBarColor);
            ctx.fill(CGRect(0, 0, f.width(), f.height()));
            ctx.translateBy(-f.minX(), -f.minY());
            DisplayPainter::paintStatusItems(ctx, s.bar);
            break;
        case Kind::menuPopUp:
            ctx.translateBy(-f.minX(), -f.minY());
            DisplayPainter::paintMenus(ctx, s.display, s.bar);
            break;
    }
    painting_ = false;
    return bitmap;
}

void X11WindowServer::paint(xcb_window_t id, Surface& s) {
    bool drawn;
    Bitmap image = picture(s, drawn);
    if (!drawn || !image.isValid()) return;
    s.paints++;
    int w = image.width(), h = image.height();
    bool fresh = !s.pixmap || s.width != w || s.height != h || !s.shown.isValid();
    if (!s.pixmap || s.width != w || s.height != h) {
        dropPixmap(s);
        xcb_screen_t* screen = desk_->connection().screen();
        uint8_t depth = 24;
        xcb_visualtype_t* visual = visualOf(screen, argbVisual_ ? argbVisual_ : screen->root_visual, &depth);
        if (!visual) return;
        s.pixmap = xcb_generate_id(c());
        s.depth = depth;
        xcb_create_pixmap(c(), depth, s.pixmap, id, uint16_t(w), uint16_t(h));
        // One graphics context for every put and copy the window's pictures take, made with the
        // pixmap rather than with each present.
        s.gc = xcb_generate_id(c());
        uint32_t noExposures = 0;
        xcb_create_gc(c(), s.gc, s.pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        s.width = w;
        s.height = h;
    }
    // A readout that ticks changes a few dozen pixels of a full-screen window: only those go to the
    // server, and the shape, cut from the alpha, stays while no alpha changed.
    PictureDifference changed{0, 0, w, h, true, {}};
    s.fadeFrames.settle(s.shown);
    if (!fresh) changed = differenceOf(s.shown, image);
    s.shown = image;
    s.pixels += uint64_t(w) * uint64_t(h);
    if (changed.empty()) return;
    present(id, s, changed.rectangles(), changed.box(), changed.alpha);
}

bool X11WindowServer::paintDamage(xcb_window_t id, Surface& s) {
    if (s.kind != Kind::kit || !s.pixmap || !s.shown.isValid()) return false;
    Window* w = Application::shared().windowWithNumber(id);
    if (!w || !w->isVisible() || !w->contentView()) return false;
    const CGRect pixels = inPixels(desk_->pixelScale(), s.window.frame);
    if (int(pixels.width()) != s.width || int(pixels.height()) != s.height || s.width != s.shown.width() ||
        s.height != s.shown.height())
        return false;
    // Each part takes in only what shadows and blurs near it reach: a readout away from them is
    // drawn alone, not with a ring as wide as the widest shadow of the window around it.
    const Layer& root = *w->contentView()->layer();
    // Marked by a fade alone, and the tree as it was then: the frame is a blend of the fade's ends.
    const double now = currentMediaTime();
    const LayerDamage::LinearFade* fade = nullptr;
    const uint64_t generation = LayerChanges::generation();
    if (s.fade && s.fadeGeneration == generation && now >= s.fade->from && now < s.fade->to) {
        fade = &*s.fade;
    } else if (s.begunOnly) {
        // Marked only where animations began: when all the window's animations now make one linear
        // fade, its first frame is a blend of its ends too (it draws them), not drawn afresh first.
        s.walked = LayerDamage::animated(root, now);
        s.walkedRoot = &root;
        s.walkedGeneration = generation;
        if (s.walked->fade && now >= s.walked->fade->from) {
            s.fade = s.walked->fade;
            s.fadeGeneration = generation;
            fade = &*s.fade;
        }
    }
    s.begunOnly = false;
    if (!fade) {
        s.fadeFrames.settle(s.shown);
        s.fadeFrames.forget();
    }
    // How far shadows reach stays as it was while only a fade changes the window.
    if (!fade || !s.reach || s.reachGeneration != generation) {
        s.reach = LayerDamage::reach(root);
        s.reachGeneration = generation;
    }
    const double reach = *s.reach;
    for (const CGRect& part : s.damage)
        if (!paintPart(id, s, *w, part, LayerDamage::reachNear(root, part, reach), fade)) return false;
    s.paints++;
    return true;
}

bool X11WindowServer::paintPart(xcb_window_t id, Surface& s, Window& window, const CGRect& damage, double reach,
                                const LayerDamage::LinearFade* fade) {
    const double scale = desk_->backingScale();
    const int width = s.width, height = s.height;
    // The damage, and around it as far as a shadow or a blur may carry what lies outside into it:
    // the ring is drawn so that the damage comes out as a whole repaint would draw it, and dropped.
    auto pixelsOf = [&](const CGRect& r, int& x0, int& y0, int& x1, int& y1) {
        x0 = std::clamp(int(std::floor(r.minX() * scale)) - 1, 0, width);
        y0 = std::clamp(int(std::floor(r.minY() * scale)) - 1, 0, height);
        x1 = std::clamp(int(std::ceil(r.maxX() * scale)) + 1, 0, width);
        y1 = std::clamp(int(std::ceil(r.maxY() * scale)) + 1, 0, height);
    };
    int dx0, dy0, dx1, dy1, rx0, ry0, rx1, ry1;
    pixelsOf(damage.insetBy(-reach, -reach), dx0, dy0, dx1, dy1);
    pixelsOf(damage.insetBy(-2 * reach, -2 * reach), rx0, ry0, rx1, ry1);
    if (dx1 <= dx0 || dy1 <= dy0) return true;
    if (rx0 == 0 && ry0 == 0 && rx1 == width && ry1 == height) return false;
    // The ring as the window draws it at a moment: a new, clear picture.
    auto draw = [&](double mediaTime) {
        Bitmap ring(rx1 - rx0, ry1 - ry0);
        GraphicsContext ctx(ring, scale);
        ctx.translateBy(-rx0 / scale, -ry0 / scale);
        painting_ = true;
        window.drawIntoClear(ctx, mediaTime);
        painting_ = false;
        return ring;
    };
    uint64_t drawn = 0;
    const auto blend = fade ? s.fadeFrames.frame(s.shown, *fade, s.fadeGeneration, {rx0, ry0, rx1, ry1},
                                                 {dx0, dy0, dx1, dy1}, currentMediaTime(), draw, drawn)
                            : std::nullopt;
    s.pixels += drawn;
    if (blend) {
        if (blend->empty()) return true;
        s.blended += blend->pixels;
        s.pixels += blend->pixels;
        const X11FadeFrames::Pixels& b = blend->box;
        send(id, s, blend->pieces, CGRect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0), blend->alpha);
        return true;
    }
    Bitmap part = draw(-1);
    s.pixels += uint64_t(part.width()) * uint64_t(part.height());
    s.fadeFrames.settle(s.shown);
    PictureDifference changed = differenceOf(s.shown, dx0, dy0, part, dx0 - rx0, dy0 - ry0, dx1 - dx0, dy1 - dy0);
    if (changed.empty()) return true;
    copyPixels(s.shown.surface(), changed.x0, changed.y0, part.surface(), changed.x0 - rx0, changed.y0 - ry0,
               changed.x1 - changed.x0, changed.y1 - changed.y0);
    present(id, s, changed.rectangles(), changed.box(), changed.alpha);
    return true;
}

void X11WindowServer::present(xcb_window_t id, Surface& s, const std::vector<CGRect>& parts, const CGRect& box,
                              bool alphaChanged) {
    // What is of one value goes as fills: a rail's segments fading change thousands of pixels a frame,
    // each of them the same.
    cairo_surface_t* shown = s.shown.surface();
    cairo_surface_flush(shown);
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shown));
    const int stride = cairo_image_surface_get_stride(shown) / 4;
    FlatSplit pieces;
    for (const CGRect& part : parts) {
        const PixelBox whole{int(part.minX()), int(part.minY()), int(part.width()), int(part.height())};
        if (whole.w <= 0 || whole.h <= 0) continue;
        FlatSplit split = splitFlatRuns(data, stride, whole);
        pieces.fills.insert(pieces.fills.end(), split.fills.begin(), split.fills.end());
        pieces.images.insert(pieces.images.end(), split.images.begin(), split.images.end());
    }
    send(id, s, pieces, box, alphaChanged);
}

void X11WindowServer::send(xcb_window_t id, Surface& s, const FlatSplit& pieces, const CGRect& box, bool alphaChanged) {
    // The image pieces go to the pixmap as plain image requests straight from the picture (no copy of
    // the rest of it, no round trip), cut into pieces the server takes in one request each.
    cairo_surface_t* shown = s.shown.surface();
    cairo_surface_flush(shown);
    const unsigned char* data = cairo_image_surface_get_data(shown);
    const int stride = cairo_image_surface_get_stride(shown);
    std::vector<uint8_t> rows;
    for (const PixelBox& image : pieces.images) {
        const int x0 = image.x, y0 = image.y, w = image.w, h = image.h;
        if (w <= 0 || h <= 0) continue;
        const int step = std::max(1, int(kImageRequestBytes / (size_t(w) * 4)));
        for (int y = y0; y < y0 + h; y += step) {
            const int n = std::min(step, y0 + h - y);
            rows.resize(size_t(w) * 4 * size_t(n));
            for (int r = 0; r < n; ++r)
                std::memcpy(rows.data() + size_t(r) * size_t(w) * 4, data + size_t(y + r) * size_t(stride) + size_t(x0) * 4,
                            size_t(w) * 4);
            xcb_put_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, s.pixmap, s.gc, uint16_t(w), uint16_t(n), int16_t(x0), int16_t(y), 0,
                          s.depth, uint32_t(rows.size()), rows.data());
        }
    }
    // One request for each value, the gc's foreground set only when the value differs from the last:
    // the raw pixel word, exactly what an image would put there (premultiplied alpha at depth 32).
    std::vector<FlatFill> fills = pieces.fills;
    std::stable_sort(fills.begin(), fills.end(), [](const FlatFill& a, const FlatFill& b) { return a.value < b.value; });
    std::vector<xcb_rectangle_t> rectangles;
    // The fills, grouped by value, as the requests that draw them.
    std::vector<std::pair<uint32_t, std::vector<xcb_rectangle_t>>> groups;
    for (size_t i = 0; i < fills.size();) {
        const uint32_t value = fills[i].value;
        rectangles.clear();
        for (; i < fills.size() && fills[i].value == value && rectangles.size() < kFillRequestRectangles; ++i) {
            const PixelBox& b = fills[i].box;
            s.filled += uint64_t(b.w) * uint64_t(b.h);
            rectangles.push_back({int16_t(b.x), int16_t(b.y), uint16_t(b.w), uint16_t(b.h)});
        }
        groups.emplace_back(value, rectangles);
    }
    auto fill = [&](xcb_drawable_t into) {
        for (const auto& [value, group] : groups) {
            if (s.foreground != value) {
                xcb_change_gc(c(), s.gc, XCB_GC_FOREGROUND, &value);
                s.foreground = value;
            }
            xcb_poly_fill_rectangle(c(), into, s.gc, uint32_t(group.size()), group.data());
        }
    };
    fill(s.pixmap);
    if (!argbVisual_ && alphaChanged) {
        s.fadeFrames.settle(s.shown);
        cutShape(id, s, s.shown);
    }
    if (groups.empty()) {
        // The server copies the changed rectangle from the pixmap to the window itself.
        copyToWindow(id, s, int(box.minX()), int(box.minY()), int(box.width()), int(box.height()));
        return;
    }
    // Fills scattered over the window (a fade's segments along every rail: a few thousand pixels in
    // a box as large as the display) are drawn on the window too, and only the image pieces are
    // copied there: the server touches the pixels that changed, not the box round them.
    fill(id);
    if (pieces.images.size() > kMostImageCopies) {
        CGRect images = CGRect::null();
        for (const PixelBox& b : pieces.images) images = images.unionWith(CGRect(b.x, b.y, b.w, b.h));
        copyToWindow(id, s, int(images.minX()), int(images.minY()), int(images.width()), int(images.height()));
        return;
    }
    for (const PixelBox& b : pieces.images) copyToWindow(id, s, b.x, b.y, b.w, b.h);
}

// Without a compositor a window cannot be partly see-through: what it leaves unpainted (rounded
// corners, the space around a pop-up) is cut away with a bounding shape.
void X11WindowServer::cutShape(xcb_window_t id, Surface& s, const Bitmap& picture) {
    if (everyPixelOpaque(picture)) {
        if (s.shaped) xcb_shape_mask(c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_NONE);
        s.shaped = false;
        return;
    }
    auto rects = paintedRectangles(picture);
    xcb_shape_rectangles(c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         uint32_t(rects.size()), rects.data());
    s.shaped = true;
}

void X11WindowServer::copyToWindow(xcb_window_t id, const Surface& s, int x, int y, int w, int h) {
    if (!s.pixmap || !s.gc) return;
    xcb_copy_area(c(), s.pixmap, id, s.gc, int16_t(x), int16_t(y), int16_t(x), int16_t(y), uint16_t(w), uint16_t(h));
}

std::map<uint32_t, X11WindowServer::PaintCount> X11WindowServer::paintCounts() const {
    std::map<uint32_t, PaintCount> out;
    for (auto& [id, s] : surfaces_) {
        PaintCount p;
        p.paints = s.paints;
        p.pixels = s.pixels;
        p.filled = s.filled;
        p.blended = s.blended;
        p.title = s.window.title;
        p.frame = s.window.frame;
        p.shown = s.mapped;
        if (s.kind == Kind::menuBar) p.what = "MenuBar";
        else if (s.kind == Kind::menuPopUp) p.what = "MenuPopUp";
        else if (Window* w = Application::shared().windowWithNumber(id)) p.what = w->className();
        out[id] = p;
    }
    return out;
}

std::map<uint32_t, uint64_t> X11WindowServer::unreportedPixels() {
    std::map<uint32_t, uint64_t> out;
    for (auto& [id, s] : surfaces_) {
        if (!s.mapped || s.dirty || !s.shown.isValid()) continue;
        s.fadeFrames.settle(s.shown);
        bool drawn;
        Bitmap whole = picture(s, drawn);
        if (!drawn || whole.width() != s.shown.width() || whole.height() != s.shown.height()) continue;
        cairo_surface_t* a = s.shown.surface();
        cairo_surface_t* b = whole.surface();
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
        uint64_t differ = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const uint8_t* ra = cairo_image_surface_get_data(a) + size_t(y) * size_t(sa);
            const uint8_t* rb = cairo_image_surface_get_data(b) + size_t(y) * size_t(sb);
            // A part drawn on its own may round a shade differently from the whole: only a real
            // difference counts.
            for (int x = 0; x < whole.width() * 4; x += 4)
                for (int k = 0; k < 4; ++k)
                    if (std::abs(int(ra[x + k]) - int(rb[x + k])) > 8) {
                        ++differ;
                        break;
                    }
        }
        out[id] = differ;
    }
    return out;
}

std::map<uint32_t, uint64_t> X11WindowServer::pixmapPixelsDiffering() {
    std::map<uint32_t, uint64_t> out;
    for (auto& [id, s] : surfaces_) {
        if (!s.mapped || !s.pixmap || !s.shown.isValid() || s.shown.width() != s.width || s.shown.height() != s.height)
            continue;
        s.fadeFrames.settle(s.shown);
        auto* image = xcb_get_image_reply(
            c(), xcb_get_image(c(), XCB_IMAGE_FORMAT_Z_PIXMAP, s.pixmap, 0, 0, uint16_t(s.width), uint16_t(s.height), ~0u),
            nullptr);
        if (!image) continue;
        const size_t words = size_t(s.width) * size_t(s.height);
        if (size_t(xcb_get_image_data_length(image)) < words * 4) {
            std::free(image);
            continue;
        }
        const auto* held = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        cairo_surface_t* a = s.shown.surface();
        cairo_surface_flush(a);
        const int sa = cairo_image_surface_get_stride(a);
        // Below depth 32 the word's top byte is no part of the pixel.
        const uint32_t mask = s.depth >= 32 ? ~0u : (1u << s.depth) - 1;
        uint64_t differ = 0;
        for (int y = 0; y < s.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + size_t(y) * size_t(sa));
            for (int x = 0; x < s.width; ++x)
                if (((row[x] ^ held[size_t(y) * size_t(s.width) + size_t(x)]) & mask) != 0) ++differ;
        }
        std::free(image);
        out[id] = differ;
    }
    return out;
}

std::vector<CGRect> X11WindowServer::statusItemSlots() const {
    std::vector<CGRect> out;
    for (xcb_window_t bar : menuBars_)
        for (auto& [item, slot] : DisplayPainter::statusItemSlots(surfaces_.at(bar).bar)) out.push_back(slot);
    return out;
}

bool X11WindowServer::renderDisplay(uint32_t displayID, const std::string& pngPath, double, std::string* error) const {
    const_cast<X11WindowServer*>(this)->presentDirty();
    // The screen is read after the server has drawn everything asked of it.
    std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    for (auto& d : desk_->displays()) {
        if (d.id != displayID) continue;
        Bitmap shot = desk_->capture(d.frame);
        if (!shot.isValid()) {
            if (error) *error = "the screen of display " + std::to_string(displayID) + " could not be read";
            return false;
        }
        if (auto written = shot.writePNG(pngPath); !written) {
            if (error) *error = written.error();
            return false;
        }
        return true;
    }
    if (error) *error = "no such display";
    return false;
}

// ---- Changes that need a repaint

void X11WindowServer::layerChanged(const Layer& layer, LayerChanges::Change change) {
    X11WindowServer* self = current_;
    if (!self || self->painting_) return;
    const Layer* root = &layer;
    while (root->superlayer()) root = root->superlayer();
    std::optional<std::vector<CGRect>> where;
    if (change == LayerChanges::Change::contents) {
        if (auto place = LayerDamage::placeInRoot(layer)) where = std::vector<CGRect>{*place};
    } else if (change == LayerChanges::Change::animation) {
        // A fade that begins changes only where it draws; the frames after it mark the same.
        const LayerDamage::Animated moving = LayerDamage::animated(layer, currentMediaTime());
        if (moving.any) where = moving.places;
    }
    self->markingBegun_ = change == LayerChanges::Change::animation && where;
    self->layerRootChanged(root, where);
    self->markingBegun_ = false;
}

void X11WindowServer::layerRootChanged(const Layer* root, const std::optional<std::vector<CGRect>>& where) {
    auto mark = [&](xcb_window_t id) {
        if (!where) return markDirty(id);
        for (const CGRect& r : *where) markDamage(id, r);
    };
    if (root == lastRoot_ && surfaces_.count(lastRootWindow_)) return mark(lastRootWindow_);
    for (Window* w : Application::shared().windows()) {
        if (!w->contentView() || w->contentView()->layer().get() != root) continue;
        lastRoot_ = root;
        lastRootWindow_ = w->windowNumber();
        return mark(lastRootWindow_);
    }
    // A status item's button lives in the menu bars.
    for (auto& item : StatusBar::system().items())
        if (item->button().layer().get() == root) {
            for (xcb_window_t bar : menuBars_) markDirty(bar);
            return;
        }
}

void X11WindowServer::trackingChanged() {
    X11WindowServer* self = current_;
    if (!self) return;
    // The last menu closed: its pop-up leaves the screen and lets go of the pointer and keyboard at
    // once, so no press or key goes to a menu that is gone.
    if (!Menu::tracked()) return self->updateMenuPopUp();
    if (self->popUpUpdatePosted_) return;
    // Once whoever opened the menu has finished (a pop-up sets where it shows).
    self->popUpUpdatePosted_ = true;
    self->loop_.post([] {
        if (X11WindowServer* s = current_) {
            s->popUpUpdatePosted_ = false;
            s->updateMenuPopUp();
        }
    });
}

}  // namespace vorn
