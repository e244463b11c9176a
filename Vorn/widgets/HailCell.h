#pragma once
// The prompt field's cell: padded, edited through the one shared HailEditor (which marks line
// breaks and control characters), with the prompt's spelling settings. SpelledFieldCell is a plain
// cell with the same spelling settings and its own shared editor, for the ideas drawer's jot field.
#include <memory>

#include "Platform/ui/TextView.h"
#include "Vorn/widgets/PaddedFieldCell.h"

namespace vorn {

class HailCell : public PaddedFieldCell {
public:
    std::shared_ptr<TextView> fieldEditor(TextField& field) override;
    TextView& setUpFieldEditorAttributes(TextView& editor) override;
    // Continuous spelling on, grammar off, correction and replacement as the system has them, every
    // substitution and detection off.
    static void spell(TextView& editor);
};

class SpelledFieldCell : public TextFieldCell {
public:
    std::shared_ptr<TextView> fieldEditor(TextField& field) override;
    TextView& setUpFieldEditorAttributes(TextView& editor) override;
};

}  // namespace vorn
