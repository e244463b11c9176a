#pragma once
// Windows and panels: a frame in AppKit screen coordinates, a level, a style, Space behaviour, a
// content view, key and main status, ordering, closing, and a window number from the window server
// the application is linked to (the same number space as every other window on the desk).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/ui/Responder.h"

namespace vorn {

class Bitmap;
class GraphicsContext;
class TrackingArea;
class View;
class Window;

// NSWindow.StyleMask bits.
namespace WindowStyle {
inline constexpr uint64_t borderless = 0;
inline constexpr uint64_t titled = 1 << 0;
inline constexpr uint64_t closable = 1 << 1;
inline constexpr uint64_t miniaturizable = 1 << 2;
inline constexpr uint64_t resizable = 1 << 3;
inline constexpr uint64_t utilityWindow = 1 << 4;
inline constexpr uint64_t nonactivatingPanel = 1 << 7;
inline constexpr uint64_t hudWindow = 1 << 13;
inline constexpr uint64_t fullSizeContentView = 1 << 15;
}  // namespace WindowStyle

// NSWindow.Level values.
namespace WindowLevel {
inline constexpr int desktop = -2147483623;
inline constexpr int desktopIcon = -2147483603;
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int modalPanel = 8;
inline constexpr int dock = 20;
inline constexpr int mainMenu = 24;
inline constexpr int status = 25;
inline constexpr int popUpMenu = 101;
inline constexpr int screenSaver = 1000;
}  // namespace WindowLevel

// NSWindow.CollectionBehavior bits.
namespace CollectionBehavior {
inline constexpr uint64_t canJoinAllSpaces = 1 << 0;
inline constexpr uint64_t moveToActiveSpace = 1 << 1;
inline constexpr uint64_t managed = 1 << 2;
inline constexpr uint64_t transient = 1 << 3;
inline constexpr uint64_t stationary = 1 << 4;
inline constexpr uint64_t participatesInCycle = 1 << 5;
inline constexpr uint64_t ignoresCycle = 1 << 6;
inline constexpr uint64_t fullScreenPrimary = 1 << 7;
inline constexpr uint64_t fullScreenAuxiliary = 1 << 8;
}  // namespace CollectionBehavior

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    virtual void windowDidMove(Window&) {}
    virtual void windowDidResize(Window&) {}
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    virtual void windowDidBecomeKey(Window&) {}
    virtual void windowDidResignKey(Window&) {}
};

class Window : public Responder {
public:
    // `contentRect` in AppKit screen coordinates (the content fills the window: no title bar is drawn).
    Window(CGRect contentRect, uint64_t styleMask);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    uint32_t windowNumber() const { return number_; }

    // Frame.
    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame, bool display = true);
    void setFrameOrigin(CGPoint origin) { setFrame(CGRect(origin, frame_.size)); }
    void setContentSize(CGSize size) { setFrame(CGRect(frame_.origin, size)); }
    // The frame in desk coordinates (origin top left of the primary display).
    CGRect deskFrame() const;
    double contentHeight() const { return frame_.height(); }
    // The screen that holds most of the window, or none when it is on no screen.
    std::optional<NSScreen> screen() const;

    // Style and behaviour.
    uint64_t styleMask() const { return styleMask_; }
    void setStyleMask(uint64_t mask) { styleMask_ = mask; }
    int level() const { return level_; }
    void setLevel(int level);
    uint64_t collectionBehavior = 0;
    bool isOpaque = true;
    bool hasShadow = true;
    bool isReleasedWhenClosed = true;  // kept for fidelity: windows are owned by their holders
    bool hidesOnDeactivate = false;
    bool acceptsMouseMovedEvents = false;
    // A press that no view takes (it comes up the responder chain to the window) drags the window.
    bool isMovableByWindowBackground = false;
    std::optional<Color> backgroundColor = Color::rgb(0.93, 0.93, 0.93);
    double alphaValue() const { return alpha_; }
    void setAlphaValue(double alpha);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // The name of the window's most derived class, without its namespace ("Panel", "RailsWindow").
    std::string className() const;
    WindowDelegate* delegate = nullptr;

    // Content.
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<View> view);

    // Key and main.
    virtual bool canBecomeKey() const;
    virtual bool canBecomeMain() const;
    bool isKeyWindow() const;
    bool isMainWindow() const;
    void makeKeyWindow();
    void makeMainWindow();
    void makeKeyAndOrderFront();
    // Keys go to the first responder; the window itself when no view is.
    Responder* firstResponder() const { return firstResponder_ ? firstResponder_ : const_cast<Window*>(this); }
    bool makeFirstResponder(Responder* responder);
    // Made first responder when the window becomes key with none.
    Responder* initialFirstResponder = nullptr;

    // Ordering.
    bool isVisible() const { return visible_; }
    // The occlusion state: true while the window is ordered in, lies at least partly on a display
    // and is not wholly covered by the windows in front of it. Other processes' windows cover what
    // they span; this process's own windows only when they are opaque.
    bool occlusionVisible() const;
    void orderFront();
    void orderFrontRegardless() { orderFront(); }
    void orderBack();
    void orderOut();
    // Asks the delegate, then closes.
    void performClose();
    void close();
    bool isClosed() const { return closed_; }

    // Events: the application hands mouse events for this window and key events for the key window.
    virtual void sendEvent(Event e);
    void mouseDown(const Event& e) override;
    void mouseDragged(const Event& e) override;
    void mouseUp(const Event& e) override;
    CGPoint convertPointFromScreen(CGPoint appKitPoint) const { return {appKitPoint.x - frame_.minX(), appKitPoint.y - frame_.minY()}; }
    // The view under a point of the window's base coordinates.
    View* hitTest(CGPoint locationInWindow) const;
    // A key equivalent (a button's Return or Escape): the first enabled view that takes it.
    virtual bool performKeyEquivalent(const Event& e);

    // Drawing.
    void layoutIfNeeded();
    // Renders the window's view tree at `scale` pixels per point (layout first).
    Bitmap render(double scale = 2, double mediaTime = -1);
    // Draws the window's content into a context whose origin is the window's top-left corner.
    void drawInto(GraphicsContext& ctx, double mediaTime = -1);
    // The same into a target that is clear wherever the context draws: an opaque window's content is
    // then drawn straight onto it, with no group as large as the clip to compose it in first.
    void drawIntoClear(GraphicsContext& ctx, double mediaTime = -1);

    // Used by views and the application.
    void viewWillLeave(View* view);
    void trackingAreaWillGo(const TrackingArea* area);
    // Has the view rebuild its cursor rectangles now (its geometry or what it shows changed).
    void invalidateCursorRectsForView(View& view);
    void becameKey();
    void resignedKey();
    // The screens changed: the window takes the desk frame the window server keeps for it (the
    // server may have moved it off a display that went) in the new AppKit coordinates.
    void screensChanged();
    // The pointer left every window of the application.
    void pointerLeft();

private:
    void publish();
    void drawContent(GraphicsContext& ctx, double mediaTime, bool ontoClear);
    void updateHover(const Event& e);
    // Shows the cursor of the cursor rectangle under the pointer; the arrow when it leaves them.
    void updateCursor(const Event& e);

    std::shared_ptr<class WindowServerLink> link_;
    uint32_t number_ = 0;
    CGRect frame_;
    double primaryHeight_ = 0;  // of the screens `frame_` is measured against
    uint64_t styleMask_;
    int level_ = WindowLevel::normal;
    double alpha_ = 1;
    bool ignoresMouse_ = false;
    std::string title_;
    std::shared_ptr<View> contentView_;
    Responder* firstResponder_ = nullptr;
    bool visible_ = false;
    bool closed_ = false;
    View* mouseDownView_ = nullptr;
    // A background drag under way: where the press was on the desk and the window's origin then.
    std::optional<std::pair<CGPoint, CGPoint>> backgroundDrag_;
    View* rightDownView_ = nullptr;
    View* otherDownView_ = nullptr;
    std::vector<const TrackingArea*> hovered_;
    bool cursorFromRect_ = false;
};

// A panel: a window for auxiliary content that by default hides when the application deactivates.
class Panel : public Window {
public:
    Panel(CGRect contentRect, uint64_t styleMask);
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded = false;

private:
    bool floating_ = false;
};

}  // namespace vorn
