#pragma once
// A one-line text field: editable or a plain label, a placeholder, and the editing keys. Keys that
// are editing commands (Return, Tab, Shift-Tab, Escape, the arrows, Delete) are offered to the
// delegate first as their selectors ("insertNewline:", "insertTab:", "insertBacktab:",
// "cancelOperation:", "moveUp:", "moveDown:", …); typed characters change the text and tell the
// delegate the text changed.
#include <optional>
#include <string>

#include "Platform/graphics/AttributedString.h"
#include "Platform/ui/Control.h"

namespace vorn {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void controlTextDidBeginEditing(TextField&) {}
    virtual void controlTextDidChange(TextField&) {}
    virtual void controlTextDidEndEditing(TextField&) {}
    // True when the delegate performed the command itself.
    virtual bool doCommandBySelector(TextField&, const std::string&) { return false; }
};

class TextField : public Control {
public:
    explicit TextField(CGRect frame = {});
    // A label: not editable, not selectable, no border and no background.
    static std::shared_ptr<TextField> labelWithString(std::string text);
    static std::shared_ptr<TextField> textFieldWithString(std::string text);

    bool isEditable = true;
    bool isSelectable = true;
    bool isBordered = true;
    bool drawsBackground = true;
    Color backgroundColor = Color::white();
    bool usesSingleLineMode = true;
    TextTruncation lineBreak = TextTruncation::end;
    std::string placeholderString;
    std::optional<AttributedString> placeholderAttributedString;
    TextFieldDelegate* delegate = nullptr;

    void setStringValue(std::string value) override;
    // The insertion point, in bytes of the UTF-8 text (always on a character boundary).
    size_t insertionPoint() const { return caret_; }
    bool isEditing() const { return editing_; }

    // Types text at the insertion point as the keyboard would (delegate told of the change).
    void insertText(const std::string& text);

    bool acceptsFirstResponder() const override { return isEditable || isSelectable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const Event& e) override;
    bool doCommand(const std::string& selector) override;
    void mouseDown(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

    // The editing command a key stands for, or empty when it types characters.
    static std::string commandForKey(const Event& e);

private:
    void changed();
    size_t caret_ = 0;
    bool editing_ = false;
};

}  // namespace vorn
