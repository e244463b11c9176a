#pragma once
// A search field: a rounded one-line field with a magnifier glyph, a placeholder and, while it
// holds text, a clear glyph on the right. Editing commands go to the delegate first as in any text
// field; the clear glyph empties the field and tells the delegate the text changed. `selectText()`
// makes the field first responder with its whole text selected: the next typed character or
// Delete replaces it.
#include "Platform/ui/TextField.h"

namespace vorn {

class SearchField : public TextField {
public:
    explicit SearchField(CGRect frame = {});

    // Off: the action is sent on Return only (the delegate hears every change either way).
    bool sendsSearchStringImmediately = false;

    void selectText();
    bool isTextSelected() const { return selectedAll_; }
    // Where the clear glyph lies (view coordinates); empty while the field is empty.
    CGRect cancelRect() const;

    void keyDown(const Event& e) override;
    void mouseDown(const Event& e) override;
    bool resignFirstResponder() override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

private:
    bool selectedAll_ = false;
};

}  // namespace vorn
