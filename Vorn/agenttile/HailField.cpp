/*
 * Handles the keys of the prompt field and decides what a paste becomes. Command-V passes the
 * secret check first, then is tried as an image and as a document; either one puts a short token
 * naming a file into the prompt in place of the content. Clipboard content without a file of its
 * own is written to the paste folder under a name not yet taken. Whatever fits neither goes on to
 * the editor or to TextField. Tokens reach the prompt through `insert`, whether or not the field
 * is being edited.
 */
#include "Vorn/agenttile/HailField.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextView.h"
#include "Vorn/widgets/HailCell.h"
#include "Vorn/widgets/HailEditor.h"
#include "Vorn/agenttile/PasteFolder.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/PasteDocument.h"
#include "VornCore/agenttile/PasteGuard.h"

namespace vorn {

namespace {

// The cast to unsigned char is needed because `tolower` is undefined for negative values, which
// bytes above 127 can be as plain char.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A dot before the last slash belongs to a folder name, so "/a.b/notes" has no extension, while
// "/a/x.tar.GZ" gives "gz".
std::string extensionOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

bool oneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return ext == e; });
}

// Reads the length of each sequence from its lead byte, then checks that the following bytes have
// the form 10xxxxxx. The bytes C3 A9 pass as one character of two; a lone C3 at the end fails,
// since its second byte would lie past the string.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Local time "yyyyMMdd-HHmmss".
std::string stamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(RunLoop::main().clock().wallNow());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes `bytes` under `dir`/`base` + `ext`, or, when that name is taken (another paste in the same
// second), `base` + "-2" + `ext`, "-3" and so on: a name is claimed exclusively before the bytes
// replace it atomically, so no paste ever overwrites another. The path written, or none.
std::optional<std::string> writeUnique(const std::string& dir, const std::string& base, const std::string& ext,
                                       const std::string& bytes) {
    for (int n = 1; n < 1000; ++n) {
        const std::string path = dir + "/" + base + (n == 1 ? "" : "-" + std::to_string(n)) + ext;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next number. Any other error, such as a missing
            // folder, would meet every name alike, so it gives up at once.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        ::close(fd);
        // The claimed name is an empty file at this point, so a failed write removes it again and
        // leaves no stray file behind.
        if (!writeFileAtomically(path, bytes)) {
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

}  // namespace

HailField::HailField(CGRect frame) : TextField(frame) { cell = std::make_shared<HailCell>(); }

std::string HailField::pasteDir() { return PasteFolder::path(); }

bool HailField::clipboardLooksSecret(const Pasteboard& pasteboard) {
    return PasteGuard::clipboardLooksSecret(pasteboard.types(), pasteboard.string());
}

// "Don't Paste" is the first button, so only the second button's answer lets the paste go on.
bool HailField::confirmSecretPaste() {
    Alert alert;
    alert.alertStyle = AlertStyle::warning;
    alert.messageText = "Paste what looks like a secret?";
    alert.informativeText =
        "The clipboard holds a password, token or key (or is marked secret by your password manager). Pasting it into "
        "HAIL sends it into the agent's conversation, which is saved in its transcript on disk.";
    alert.addButton("Don't Paste");
    alert.addButton("Paste Anyway");
    return alert.runModal() == ModalResponseValue::alertSecondButtonReturn;
}

// Returns true when the key was dealt with here, which includes a paste the user declined. Keys
// not handled here go to TextField.
bool HailField::performKeyEquivalent(const Event& e) {
    const uint64_t flags = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask;
    // Lowered because Shift or Caps Lock can deliver "V" for the same key.
    const std::string key = lower(e.charactersIgnoringModifiers);
    const uint64_t command = NSEventModifierFlagCommand;
    Pasteboard& pasteboard = Pasteboard::general();
    if (key == "v" && (flags & command)) {
        // Comes before the modifiers are told apart, so every form of Command-V is checked.
        // Returning true on a refusal swallows the key and nothing is pasted.
        if (clipboardLooksSecret(pasteboard) && !confirmSecretPaste()) return true;
        std::optional<std::string> document;
        bool triedFiles = false;
        // These are exact comparisons: a further modifier, such as Control, matches none of the
        // three forms and leaves the key to TextField.
        if (flags == (command | NSEventModifierFlagOption)) {
            if (TextView* editor = currentEditor()) {
                editor->pasteAsPlainText();
                return true;
            }
            return TextField::performKeyEquivalent(e);
        } else if (flags == command) {
            if (const auto path = saveImage(pasteboard)) {
                insert("[image: " + *path + "] ");
                return true;
            }
            document = saveDocument(pasteboard, false);
            triedFiles = true;
        } else if (flags == (command | NSEventModifierFlagShift)) {
            // Shift forces a document, so even a single short line is saved as a file.
            document = saveDocument(pasteboard, true);
            triedFiles = true;
        } else {
            return TextField::performKeyEquivalent(e);
        }
        if (document) {
            insert(*document + " ");
            return true;
        }
        if (!triedFiles) return TextField::performKeyEquivalent(e);
    }
    TextView* editor = currentEditor();
    // Also reached by a Command-V that gave neither image nor document: a short line of text falls
    // through to `paste` below. Shift is masked out of the test so that Shift-Command-Z can reach
    // redo, and Caps Lock so that it does not block the shortcuts.
    if ((flags & ~(NSEventModifierFlagShift | NSEventModifierFlagCapsLock)) == command && editor) {
        if (flags & NSEventModifierFlagShift) {
            if (key != "z") return TextField::performKeyEquivalent(e);
            editor->redo();
            return true;
        }
        if (key == "v") editor->paste();
        else if (key == "c") editor->copy();
        else if (key == "x") editor->cut();
        else if (key == "a") editor->selectAll();
        else if (key == "z") editor->undo();
        else return TextField::performKeyEquivalent(e);
        return true;
    }
    return TextField::performKeyEquivalent(e);
}

// Looks only at the first copied file. An image file is named where it lies, without a copy;
// otherwise PNG data on the clipboard is written to the paste folder. None means there is no image
// or it could not be written.
std::optional<std::string> HailField::saveImage(const Pasteboard& pasteboard) {
    const auto files = pasteboard.fileURLPaths();
    if (!files.empty() && oneOf(extensionOf(files.front()), {"png", "jpg", "jpeg", "gif", "webp", "heic"})) return files.front();
    const auto png = pasteboard.imagePNG();
    if (!png) return std::nullopt;
    return writeUnique(pasteDir(), "vorn-paste-" + stamp(), ".png", *png);
}

// A copied file of a listed type is referred to in place, whether or not `force` is set. Otherwise
// the clipboard's text is saved as a new file, if it counts as a document or `force` is set; empty
// text never is.
std::optional<std::string> HailField::saveDocument(const Pasteboard& pasteboard, bool force) {
    const auto files = pasteboard.fileURLPaths();
    if (!files.empty() && oneOf(extensionOf(files.front()), {"md", "markdown", "txt", "pdf", "json", "csv", "log", "html", "rtf",
                                                             "docx", "swift", "rs", "js", "ts", "py", "yaml", "yml", "toml"})) {
        const std::string& path = files.front();
        const auto text = readWholeFile(path);
        // A file that cannot be read, or whose bytes fail the UTF-8 check as those of a PDF
        // usually do, is named without a line count.
        if (!text || !validUtf8(*text)) return "[document: " + path + "]";
        // Counts newlines plus one, so "a\nb" has 2 lines and "a\nb\n" has 3.
        const auto lines = std::count(text->begin(), text->end(), '\n') + 1;
        return PasteDocument::token(path, lines);
    }
    const auto text = pasteboard.string();
    if (!text || text->empty() || (!force && !PasteDocument::isDocument(*text))) return std::nullopt;
    const PasteDocument doc = PasteDocument::make(*text);
    const auto path = writeUnique(pasteDir(), "vorn-paste-" + stamp() + "-" + doc.slug, "." + doc.ext, doc.text + "\n");
    // A failed write reports no document, so performKeyEquivalent carries on as if the text were
    // none.
    if (!path) return std::nullopt;
    Log::info(fmt::format("hail: pasted as document — {} lines → {}", doc.lines, path->substr(path->rfind('/') + 1)));
    return PasteDocument::token(*path, doc.lines);
}

// While the field is being edited the text goes through the editor; otherwise it is added at the
// end of the field's value.
void HailField::insert(const std::string& text) {
    if (TextView* editor = currentEditor()) {
        editor->insertText(text);
        return;
    }
    setStringValue(stringValue() + text);
}

// Joins the modifiers held by the field and by its editor, since either may be the one handling
// the key. Without a HailEditor only the field's own count.
uint64_t HailField::modifiersNow() {
    auto* editor = dynamic_cast<HailEditor*>(currentEditor());
    return keyModifiers | (editor ? editor->keyModifiers : 0);
}

// The modifiers are kept only while TextField handles the key, so an action it triggers can ask
// modifiersNow. Clearing them afterwards keeps a later call from seeing an old Shift.
void HailField::keyDown(const Event& e) {
    keyModifiers = e.modifierFlags;
    TextField::keyDown(e);
    keyModifiers = 0;
}

}  // namespace vorn
