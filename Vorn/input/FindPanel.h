#pragma once
// The find panel: a borderless key panel hung under a rectangle of the screen, with a search field
// and up to twelve rows of windows and tabs ranked for the typed text. Return or a click chooses a
// row; Escape clears the text, then closes. It closes when it stops being key.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/NSRunningApplication.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "VornCore/layout/WindowSearch.h"

namespace vorn {

class FindPanel : public WindowDelegate, public TextFieldDelegate, public std::enable_shared_from_this<FindPanel> {
public:
    using OnGo = std::function<void(WindowID, std::optional<int>)>;

    // A panel that can become key although it is borderless.
    class KeyPanel : public Panel {
    public:
        using Panel::Panel;
        bool canBecomeKey() const override { return true; }
    };
    // A result row: a mouse-down anywhere in it calls onClick.
    class Row : public View {
    public:
        using View::View;
        std::function<void()> onClick;
        void mouseDown(const Event&) override {
            if (onClick) onClick();
        }
    };

    ~FindPanel() override;

    // `near` in AppKit screen coordinates: the panel hangs 6 pt below its lower edge, at least 460 pt
    // wide. Closes the panel when it is open.
    void toggle(const CGRect& near, std::vector<WindowSearch::Candidate> candidates, OnGo onGo);
    bool isOpen() const { return panel != nullptr; }

    // The magnifier glyph in `color` for the point (x, y).
    static std::shared_ptr<ShapeLayer> magnifier(const Color& color, CGPoint at);

    // Text field and window delegate callbacks.
    void controlTextDidChange(TextField&) override;
    bool doCommandBySelector(TextField&, const std::string& selector) override;
    void windowDidResignKey(Window&) override;

    // State, readable by the desk and tests.
    std::shared_ptr<KeyPanel> panel;
    std::shared_ptr<TextField> field;
    std::shared_ptr<View> fieldWell;
    std::shared_ptr<View> listView;
    std::vector<WindowSearch::Candidate> all;
    std::vector<WindowSearch::Candidate> shown;
    int selected = 0;
    OnGo onGo;
    NSRunningApplicationRef previousApp;
    double width = 460;
    double anchorTop = 0;
    double anchorX = 0;

private:
    void open(const CGRect& near);
    void close(bool reactivate);
    void filter();
    void layout();
    void go(WindowID id, std::optional<int> tab);
};

}  // namespace vorn
