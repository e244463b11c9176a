#pragma once
// The common part of controls: enabled state, a value, a font, a text colour, an alignment, a tag
// and an action closure sent when the user acts on the control.
#include <functional>
#include <string>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/View.h"

namespace vorn {

class Control : public View {
public:
    using Action = std::function<void(Control&)>;

    explicit Control(CGRect frame = {});

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        setNeedsDisplay();
    }
    virtual std::string stringValue() const { return value_; }
    virtual void setStringValue(std::string value) {
        value_ = std::move(value);
        setNeedsDisplay();
    }

    Font font;
    Color textColor = Color::black();
    TextAlignment alignment = TextAlignment::natural;
    int tag = 0;
    Action action;

    // Runs the action (when enabled); answers whether it ran.
    bool sendAction();

protected:
    std::string value_;

private:
    bool enabled_ = true;
};

}  // namespace vorn
