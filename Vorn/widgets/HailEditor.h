#pragma once
// The prompt field's editor: after the text it draws "↵" after every line break (amber for the
// trailing ones the prompt would send, faint inside the text), "␛" over an escape character and
// "¤" over every other control character.
#include "Platform/ui/TextView.h"

namespace vorn {

class HailEditor : public TextView {
public:
    using TextView::TextView;
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    // The marks follow every edit: the whole editor is redrawn.
    void didChangeText() override;
    // While editing, keys reach the editor, not the field: it notes their modifiers so that the
    // field's delegate can tell Shift-Return from Return.
    void keyDown(const Event& e) override;
    uint64_t keyModifiers = 0;

    // The amber of the marks that matter.
    static Color markAmber();

private:
    void drawControlMarks(GraphicsContext& ctx);
    void drawLineBreakMarks(GraphicsContext& ctx);
};

}  // namespace vorn
