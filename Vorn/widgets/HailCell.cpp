#include "Vorn/widgets/HailCell.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/widgets/HailEditor.h"

namespace vorn {

namespace {

// Every field editor starts as one: plain text, no pictures, with undo, no background.
template <class T>
std::shared_ptr<TextView> makeEditor() {
    auto editor = std::make_shared<T>();
    editor->isFieldEditor = true;
    editor->isRichText = false;
    editor->importsGraphics = false;
    editor->allowsUndo = true;
    editor->drawsBackground = false;
    return editor;
}

}  // namespace

std::shared_ptr<TextView> HailCell::fieldEditor(TextField&) {
    static const std::shared_ptr<TextView> shared = makeEditor<HailEditor>();
    return shared;
}

TextView& HailCell::setUpFieldEditorAttributes(TextView& editor) {
    spell(PaddedFieldCell::setUpFieldEditorAttributes(editor));
    return editor;
}

void HailCell::spell(TextView& editor) {
    // The system's own switches for correction and replacement (the global defaults' keys, on
    // unless turned off, as on a fresh system).
    const UserDefaults& defaults = UserDefaults::standard();
    editor.checking.continuousSpelling = true;
    editor.checking.grammar = false;
    editor.checking.automaticSpellingCorrection = defaults.boolFor("NSAutomaticSpellingCorrectionEnabled", true);
    editor.checking.automaticTextReplacement = defaults.boolFor("NSAutomaticTextReplacementEnabled", true);
    editor.checking.automaticQuoteSubstitution = false;
    editor.checking.automaticDashSubstitution = false;
    editor.checking.automaticTextCompletion = false;
    editor.checking.automaticLinkDetection = false;
    editor.checking.automaticDataDetection = false;
}

std::shared_ptr<TextView> SpelledFieldCell::fieldEditor(TextField&) {
    static const std::shared_ptr<TextView> shared = makeEditor<TextView>();
    return shared;
}

TextView& SpelledFieldCell::setUpFieldEditorAttributes(TextView& editor) {
    HailCell::spell(TextFieldCell::setUpFieldEditorAttributes(editor));
    return editor;
}

}  // namespace vorn
