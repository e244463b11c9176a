/*
 * Reports the modifiers of the key in hand by merging the field's own record, kept only during
 * keyDown, with the one its editor keeps.
 */
#include "Vorn/agenttile/NoteField.h"

#include "Vorn/widgets/HailCell.h"
#include "Vorn/widgets/HailEditor.h"

namespace vorn {

NoteField::NoteField(CGRect frame) : TextField(frame) { cell = std::make_shared<HailCell>(); }

void NoteField::keyDown(const Event& e) {
    keyModifiers_ = e.modifierFlags;
    TextField::keyDown(e);
    keyModifiers_ = 0;
}

uint64_t NoteField::modifiersNow() {
    // Another kind of editor, or none, adds nothing.
    auto* editor = dynamic_cast<HailEditor*>(currentEditor());
    return keyModifiers_ | (editor ? editor->keyModifiers : 0);
}

}  // namespace vorn
