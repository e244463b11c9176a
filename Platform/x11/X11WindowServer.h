#pragma once
// The application kit on a real X display, where this process is the window manager (X11Desk): each
// window of the kit is an X window of its own on the root, numbered by its X id, stacked by its level
// above or below the managed clients, typed for other programs (_NET_WM_WINDOW_TYPE) and shaped (an
// empty input shape lets clicks through; a window that is not opaque is cut to what it paints, since
// plain X has no alpha between windows; under a compositing manager own windows carry true alpha).
//
// Drawing: every window shown has a back-buffer pixmap; a repaint draws the window's layer tree, and
// only the rectangle that differs from the picture before goes to the pixmap and from there to the
// window, in one request each (the shape is cut again only when the alpha in it changed); an Expose
// only copies again. Changes to a layer
// tree (through its methods, or a view that needs display) mark its window dirty; a change to what
// one layer draws (a readout) marks only its rectangle, and while nothing else changed the repaint
// draws that part of the window alone; a presenter on a
// display link repaints the dirty windows once a frame, only while there are any, and every frame
// while an animation runs; the frames of a fade that only recolours, with one clock, are blends of
// the pictures at its ends (X11FadeFrames). Screenshots repaint what is dirty first, then read the
// screen.
//
// Input: presses, releases, motion, wheel steps, keys, the pointer entering and leaving, and focus on
// own windows become the kit's events (desk coordinates are root coordinates; click counts from time
// and distance); focus on an own window makes the application active, a client taking it deactivates.
//
// The menu bar: one dock window per display with a strut, showing the status items; a press on an item
// clicks it. An open menu shows in an override-redirect pop-up that holds the pointer and keyboard
// while it is open: a release on an item chooses it, a press outside or Escape closes the menus. A
// menu taller than its display scrolls under the wheel and while the pointer rests on its arrows.
// Main thread only.
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGEvent.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/ui/DeskFollower.h"
#include "Platform/ui/DisplayPainter.h"
#include "Platform/ui/WindowServerLink.h"
#include "Platform/x11/X11FadeFrames.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vorn {

class DisplayLink;
class Layer;
class Menu;
class RunLoop;
class Window;
class X11Desk;
class X11Cursors;
class X11Drops;
class X11Pasteboard;

class X11WindowServer : public WindowServerLink {
public:
    // Links the shared application to the display of `desk` and shows a menu bar on every display.
    static std::shared_ptr<X11WindowServer> attach(std::shared_ptr<X11Desk> desk, RunLoop& loop);
    ~X11WindowServer() override;
    // Lets go of the display: every own window goes, and the desk hears no more of them.
    void detach();

    uint32_t registerWindow(const ServerWindow& window) override;
    void updateWindow(const ServerWindow& window) override;
    void orderWindow(uint32_t number, WindowOrder order) override;
    void unregisterWindow(uint32_t number) override;
    std::vector<ServerWindow> windowList() const override;
    std::vector<NSScreen> screens() const override;
    CGPoint mouseLocation() const override;
    void activateSelf() override;
    pid_t selfPid() const override;
    bool renderDisplay(uint32_t displayID, const std::string& pngPath, double scale, std::string* error) const override;
    void setKeyWindow(uint32_t number) override;
    void setCursor(const std::string& name) override;
    std::string portalWindowName(uint32_t number) const override;

    // Repaints every dirty window now (a screenshot waits for the screen to be current).
    void presentDirty();
    // How often each own window was painted, by X id (the menu bars' and pop-up's included), and what
    // it is: the kit window's class name, "MenuBar" or "MenuPopUp".
    struct PaintCount {
        std::string what;
        std::string title;
        CGRect frame;
        bool shown = false;
        uint64_t paints = 0;
        uint64_t pixels = 0;  // drawn by those paints, in all
        uint64_t filled = 0;  // of the pixels sent to the server, those sent as fills of one value
        uint64_t blended = 0;  // of the pixels drawn, those blended from a fade's ends (X11FadeFrames)
    };
    std::map<uint32_t, PaintCount> paintCounts() const;
    // For each shown window that waits for no repaint, how many of its pixels on screen differ from
    // the window drawn whole now: a change that was never reported, so nothing will show it.
    std::map<uint32_t, uint64_t> unreportedPixels();
    // For each shown window, how many pixels of its pixmap, read back from the server, differ from the
    // picture it shows: what went wrong on the way there (an image or a fill put amiss).
    std::map<uint32_t, uint64_t> pixmapPixelsDiffering();
    // Where the status items stand in the menu bars (desk coordinates).
    std::vector<CGRect> statusItemSlots() const;
    // The open menus as the pop-up shows them (none while it is hidden).
    std::vector<DisplayPainter::OpenMenu> openMenus() const;
    // True while a compositing manager blends the own windows (true alpha); false: they are opaque.
    bool composited() const { return argbVisual_ != 0; }

private:
    enum class Kind { kit, menuBar, menuPopUp };
    struct Surface {
        Kind kind = Kind::kit;
        ServerWindow window;  // frame in desk (root) coordinates
        bool mapped = false;
        bool dirty = true;
        // What a dirty window needs drawn: all of it, or only the rectangles of `damage` (window
        // points; apart from one another, or they are joined).
        bool damageWhole = true;
        std::vector<CGRect> damage;
        bool shaped = false;  // a bounding shape cut from the last picture
        bool passThrough = false;
        int typeLevel = 1 << 30;  // the level the window type was set for
        xcb_pixmap_t pixmap = 0;
        xcb_gcontext_t gc = 0;  // for the puts into the pixmap and the copies to the window
        std::optional<uint32_t> foreground;  // the gc's, once a fill set it
        uint8_t depth = 24;     // of the pixmap
        int width = 0, height = 0;          // of the pixmap
        Bitmap shown;                       // the picture the pixmap holds
        uint64_t paints = 0;
        uint64_t pixels = 0;
        uint64_t filled = 0;
        uint64_t blended = 0;
        // The fade the damage to draw was marked for, while nothing else marked any, and the count
        // of tree changes then: its frames are blends of its ends.
        std::optional<LayerDamage::LinearFade> fade;
        uint64_t fadeGeneration = 0;
        bool begunOnly = false;  // the damage to draw was marked only where animations began
        X11FadeFrames fadeFrames;
        // What the last walk over the tree found under way, in that root layer at that count of tree
        // changes: while the tree stays as it was, a tree found still stays still, and one linear fade
        // stays one until its end.
        std::optional<LayerDamage::Animated> walked;
        const Layer* walkedRoot = nullptr;
        uint64_t walkedGeneration = 0;
        // How far anything in the window draws outside its layer, found at that count of tree changes.
        std::optional<double> reach;
        uint64_t reachGeneration = 0;
        CGRect display;  // menu bars and the pop-up: the display they stand on
        CGRect bar;      // … and its menu bar
    };

    X11WindowServer(std::shared_ptr<X11Desk> desk, RunLoop& loop);
    xcb_connection_t* c() const;
    xcb_window_t create(const CGRect& frame, bool overrideRedirect);
    // An own window of `kind` made for `window` (its number is the new X id).
    xcb_window_t makeSurface(Kind kind, const ServerWindow& window);
    void setWindowType(xcb_window_t id, Surface& s);
    void configure(xcb_window_t id, Surface& s, const CGRect& frame);
    void setMapped(xcb_window_t id, Surface& s, bool mapped);
    void dropPixmap(Surface& s);
    void restack();
    void rescale();
    // Tells the window list of the display (what the Mac's window list shows) about the own windows.
    void publishOwnWindows();
    std::vector<ServerWindow> kitWindowsFrontToBack() const;
    void markDirty(xcb_window_t id);
    void markDamage(xcb_window_t id, const CGRect& rect);
    // `soon`: a part of a window changed (as a readout does on its tick), which at rest is drawn in
    // the same turn of the loop rather than on a wake-up of its own.
    void wakePresenter(bool soon = false);
    void tick();
    void paint(xcb_window_t id, Surface& s);
    // Draws only the window's damage into the picture it shows; false when it must be drawn whole.
    bool paintDamage(xcb_window_t id, Surface& s);
    bool paintPart(xcb_window_t id, Surface& s, Window& window, const CGRect& damage, double reach,
                   const LayerDamage::LinearFade* fade);
    // Sends the `parts` (pixels) of the picture the surface shows to its pixmap, what is of one value
    // as fills and the rest as image data, and the rectangle `box` that holds them from the pixmap to
    // the window (the shape is cut again when alpha changed).
    void present(xcb_window_t id, Surface& s, const std::vector<CGRect>& parts, const CGRect& box, bool alphaChanged);
    // The same with the parts already cut into fills and image pieces.
    void send(xcb_window_t id, Surface& s, const FlatSplit& pieces, const CGRect& box, bool alphaChanged);
    Bitmap picture(Surface& s, bool& opaque);
    void cutShape(xcb_window_t id, Surface& s, const Bitmap& picture);
    void copyToWindow(xcb_window_t id, const Surface& s, int x, int y, int w, int h);
    void layoutMenuBars();
    void updateMenuPopUp();
    void grabForPopUp(int attempt);
    // `where`: the rectangles of the root's window that changed, none for the whole window.
    void layerRootChanged(const Layer* root, const std::optional<std::vector<CGRect>>& where);

    // X events of own windows; true when the event was one of theirs.
    bool handle(const xcb_generic_event_t* event);
    void pointerEvent(const xcb_generic_event_t* event);
    void keyEvent(const xcb_key_press_event_t& e, bool down);
    // A touchpad gesture's event (or a swipe's phased scrolling) for the own window under the pointer.
    void touchpadEvent(const CGEventRef& event);
    void menuPopUpEvent(const xcb_generic_event_t* event);
    void scrollUnderPointer();
    void stepArrowScroll();
    void focusEvent(xcb_window_t window, bool in);
    int clickCount(int button, CGPoint at, uint32_t time);

    static void layerChanged(const Layer& layer, LayerChanges::Change change);
    static void trackingChanged();
    static void beep();
    static X11WindowServer* current_;

    std::shared_ptr<X11Desk> desk_;
    RunLoop& loop_;
    xcb_visualid_t argbVisual_ = 0;
    xcb_colormap_t argbColormap_ = 0;
    std::map<xcb_window_t, Surface> surfaces_;
    std::vector<xcb_window_t> order_;  // kit windows, front to back
    std::vector<xcb_window_t> menuBars_;
    xcb_window_t popUp_ = 0;
    bool popUpGrabbed_ = false;
    bool popUpUpdatePosted_ = false;
    CGPoint menuPointer_;         // where the pointer last was over the pop-up (desk coordinates)
    bool arrowScrolling_ = false;  // a menu scrolls while the pointer rests on its arrow
    std::shared_ptr<DisplayLink> presenter_;
    // When the last frame was presented (the loop's clock), and whether a frame is posted to draw a
    // part changed at rest in the same turn of the loop.
    double lastPresent_ = -1e9;
    bool presentPosted_ = false;
    bool painting_ = false;
    bool markingFade_ = false;   // the damage marked is a fade's next frame
    bool markingBegun_ = false;  // … where animations that begin draw
    const Layer* lastRoot_ = nullptr;
    xcb_window_t lastRootWindow_ = 0;
    xcb_window_t pointerOver_ = 0;  // the own window under the pointer
    xcb_window_t focused_ = 0;      // the own window with the keyboard focus
    xcb_key_symbols_t* keySymbols_ = nullptr;
    std::unique_ptr<X11Cursors> cursors_;  // the pointer shapes, by cursor name
    uint32_t cursor_ = 0;
    struct LastPress {
        int button = -1;
        CGPoint at;
        uint32_t time = 0;
        int count = 0;
    } lastPress_;
    std::unique_ptr<X11Pasteboard> pasteboard_;  // the shared pasteboards on the selections
    std::unique_ptr<X11Drops> drops_;            // other programs' drags over the kit windows
    DeskFollower following_;
    bool detached_ = false;
    uint32_t numbersAfterDetach_ = 0;
};

}  // namespace vorn
