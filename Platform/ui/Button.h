#pragma once
// A button: a push button, a check box or a radio button, with a title or an image, a state, and a
// key equivalent ("\r" for the default button, "\x1b" for Escape). A click (the button released
// inside itself) or the key equivalent sends the action; check boxes flip their state first.
#include <optional>
#include <string>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/Control.h"
#include "Platform/ui/Menu.h"

namespace vorn {

enum class ButtonType { momentaryPushIn, pushOnPushOff, toggle, switchButton, radio, momentaryChange };

class Button : public Control {
public:
    explicit Button(CGRect frame = {});
    static std::shared_ptr<Button> withTitle(std::string title, Action action = nullptr);
    static std::shared_ptr<Button> checkbox(std::string title, Action action = nullptr);

    std::string title;
    std::optional<AttributedString> attributedTitle;
    std::optional<Image> image;
    bool imageOnly = false;
    ButtonType buttonType = ButtonType::momentaryPushIn;
    ControlState state = ControlState::off;
    std::string keyEquivalent;
    uint64_t keyEquivalentModifierMask = 0;
    bool isBordered = true;
    // Where the title sits: centred unless `alignment` names a side; a negative tail indent ends the
    // title that many points before the button's right end (a paragraph's tail indent).
    double titleTailIndent = 0;

    std::string stringValue() const override { return title; }
    // A click made in code: state flips for check boxes and toggles, then the action is sent.
    virtual void performClick();
    bool isHighlighted() const { return pressed_; }

    void mouseDown(const Event& e) override;
    void mouseUp(const Event& e) override;
    bool performKeyEquivalent(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

private:
    bool pressed_ = false;
};

}  // namespace vorn
