#pragma once
// A one-line text field: editable or a plain label, a placeholder, and the editing keys. Keys that
// are editing commands (Return, Tab, Shift-Tab, Escape, the arrows, Delete) are offered to the
// delegate first as their selectors ("insertNewline:", "insertTab:", "insertBacktab:",
// "cancelOperation:", "moveUp:", "moveDown:", …); typed characters change the text and tell the
// delegate the text changed.
#include <optional>
#include <string>
#include <utility>

#include "Platform/graphics/AttributedString.h"
#include "Platform/ui/Control.h"

namespace vorn {

class TextField;
class TextView;

// How a field draws and edits (NSTextFieldCell): where its text sits, whether it wraps, and the
// editor it edits with. The plain cell edits in the field itself, on one line.
class TextFieldCell {
public:
    virtual ~TextFieldCell() = default;
    bool wraps = false;
    bool isScrollable = true;
    // The rectangle the text is drawn in, for the field's bounds.
    virtual CGRect drawingRect(const CGRect& bounds) const { return bounds.insetBy(2, 0); }
    virtual CGRect titleRect(const CGRect& bounds) const { return drawingRect(bounds); }
    // The field editor to edit with; none edits inside the field.
    virtual std::shared_ptr<TextView> fieldEditor(TextField&) { return nullptr; }
    // Prepares the editor for this cell's field; answers it.
    virtual TextView& setUpFieldEditorAttributes(TextView& editor);
    // Puts the editor into the field at `frame` (field coordinates) to start editing.
    virtual void edit(const CGRect& frame, TextField& field, TextView& editor);
};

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
    // The placeholder the field shows now: its text while the field is empty, being edited or not;
    // empty when it has text or no placeholder.
    std::string shownPlaceholder() const;
    TextFieldDelegate* delegate = nullptr;
    std::shared_ptr<TextFieldCell> cell = std::make_shared<TextFieldCell>();
    // 0: no limit.
    int maximumNumberOfLines = 1;

    void setStringValue(std::string value) override;
    // Text with its own fonts, colours and kerning (a label's styled title); a plain value set later
    // replaces it.
    void setAttributedStringValue(AttributedString value);
    const std::optional<AttributedString>& attributedStringValue() const { return attributed_; }
    // The insertion point, in bytes of the UTF-8 text (always on a character boundary).
    size_t insertionPoint() const { return caret_; }
    // The selected text while editing, as (location, length) in bytes of the UTF-8 text, the text
    // units of the field and of its editor; typing replaces it and Delete removes it. Selecting in a
    // field edited through a field editor selects in the editor. Ends are kept on characters.
    std::pair<size_t, size_t> selectedRange() const;
    void setSelectedRange(size_t location, size_t length);
    // How editing last ended (NSTextMovement's raw values): the delegate's end-of-editing call reads it.
    enum class TextMovement : int { other = 0, returnKey = 0x10, tab = 0x11, backtab = 0x12, left = 0x13,
                                    right = 0x14, up = 0x15, down = 0x16, cancel = 0x17 };
    TextMovement textMovement() const { return movement_; }
    // Ends editing with `movement` (Escape's cancel, Return's return…): the field gives up being
    // first responder and the delegate hears controlTextDidEndEditing.
    void endEditing(TextMovement movement);
    bool isEditing() const { return editing_; }
    // The field editor while the field is edited through one.
    TextView* currentEditor() const { return editor_.get(); }

    // Types text at the insertion point as the keyboard would (delegate told of the change).
    void insertText(const std::string& text);

    bool acceptsFirstResponder() const override { return isEditable || isSelectable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const Event& e) override;
    bool doCommand(const std::string& selector) override;
    void mouseDown(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

    // The start of the next (or previous) user-perceived character from a byte position.
    static size_t graphemeBoundary(const std::string& s, size_t pos, bool before);
    // The editing command a key stands for, or empty when it types characters.
    static std::string commandForKey(const Event& e);

private:
    void changed();
    void drawPlaceholder(GraphicsContext& ctx, const CGRect& textRect, const TextLayout::Options& options) const;
    void startEditor(std::shared_ptr<TextView> editor);
    void endEditor();
    std::shared_ptr<TextView> editor_;
    std::optional<AttributedString> attributed_;
    // Erases the selected bytes; false when nothing was selected.
    bool eraseSelection();
    size_t caret_ = 0;
    size_t anchor_ = 0;  // the selection's other end; equal to caret_ when nothing is selected
    bool editing_ = false;
    TextMovement movement_ = TextMovement::other;
};

}  // namespace vorn
