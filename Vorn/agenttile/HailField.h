#pragma once
// The agent tile's prompt field (HAIL): a multi-line field edited through the shared HailEditor.
// Command-V pastes a picture as "[image: <path>] " and a long text as a document file with its
// placeholder; Command-Shift-V always makes a document, Command-Option-V pastes plain text; a
// clipboard that looks secret asks first. Command-C, X, A, Z and Shift-Z edit as usual.
#include <optional>
#include <string>

#include "Platform/ui/TextField.h"

namespace vorn {

class Pasteboard;

class HailField : public TextField {
public:
    explicit HailField(CGRect frame = {});

    // ~/Library/Caches/Vorn/pastes, created on every use.
    static std::string pasteDir();

    bool performKeyEquivalent(const Event& e) override;
    // Notes the modifiers of the key being handled, so that the delegate can tell Shift-Return.
    void keyDown(const Event& e) override;
    uint64_t keyModifiers = 0;
    // The modifiers of the key being handled, whether it reached the field or its editor.
    uint64_t modifiersNow();

    // A password manager's concealed type, or text that looks like a password, token or key.
    static bool clipboardLooksSecret(const Pasteboard& pasteboard);
    // Asks before pasting a secret; true only for "Paste Anyway".
    static bool confirmSecretPaste();

    // The picture on the pasteboard as a file path: a picture file's own path, or a PNG written to
    // the paste folder. None without a picture or when the write fails.
    std::optional<std::string> saveImage(const Pasteboard& pasteboard);
    // A document placeholder: a document file's own, or a long (or, forced, any) text written to
    // the paste folder. None when there is no document to make.
    std::optional<std::string> saveDocument(const Pasteboard& pasteboard, bool force);
    // Inserts at the caret while editing, else appends.
    void insert(const std::string& text);
};

}  // namespace vorn
