#pragma once
// The review-note editor: a padded field with an amber rim, edited through the prompt's own editor,
// which notes the modifiers of the key it handles (Command-Return adds the note and sends them all).
#include <cstdint>

#include "Platform/ui/TextField.h"

namespace vorn {

class NoteField : public TextField {
public:
    explicit NoteField(CGRect frame = {});
    void keyDown(const Event& e) override;
    // The modifiers of the key being handled, whether it reached the field or its editor.
    uint64_t modifiersNow();

private:
    uint64_t keyModifiers_ = 0;
};

}  // namespace vorn
