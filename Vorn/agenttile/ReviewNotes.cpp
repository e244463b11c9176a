// Review notes on the current tab: the note editor on a diff line, the tray's count, its list menu
// and clear, and the command line's list, send and clear. A send removes only the notes it sent.
// Notes live in memory only.
#include "Vorn/agenttile/ReviewNotes.h"

#include <algorithm>

#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/NoteField.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// The file a note's line is looked for in, as it is now: only a regular file of bounded size.
std::optional<std::string> readForReview(const std::string& path) {
    // Links are followed first, so the checks for a regular file and for its size concern the file
    // that is actually read.
    const std::string real = FileSystem::followLinks(path);
    auto attributes = FileSystem::attributes(real);
    if (!attributes || !attributes->regular) return std::nullopt;
    // An unknown size counts as one byte over the limit and is refused. The limit goes to the read
    // as well, since the file can grow after this check.
    if (FileSystem::size(real).value_or(Review::maxFileBytes + 1) > Review::maxFileBytes) return std::nullopt;
    auto text = readWholeFile(real, Review::maxFileBytes);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    // "src/a.cpp" gives "a.cpp"; a path without a slash comes back whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only one editor is open at a time, so an earlier one is closed first and its text dropped. The
// field is a subview of the stream, 3 points below the given rectangle, and so scrolls with the
// diff line it belongs to.
void ReviewNotes::openNote(const DiffRef& ref, const CGRect& rect) {
    closeNote();
    auto field = std::make_shared<NoteField>(CGRect(rect.minX(), rect.maxY() + 3, rect.width(), 28));
    field->isBordered = false;
    field->drawsBackground = false;
    field->setWantsLayer(true);
    field->layer()->backgroundColor = toColor(Theme::palette().panel);
    field->layer()->cornerRadius = 8;
    field->layer()->borderWidth = 1.5;
    field->layer()->borderColor = Color::rgb255(255, 176, 0);
    field->font = Font::system(13);
    field->textColor = toColor(Theme::palette().text);
    field->usesSingleLineMode = false;
    field->maximumNumberOfLines = 0;
    field->placeholderString = "NOTE ON THIS LINE  \u00B7  \u23CE ADD  \u00B7  \u2318\u23CE SEND NOW  \u00B7  ESC";
    // Sends the field's key commands to doCommandBySelector below.
    field->delegate = this;
    tile_.stream->addSubview(field);
    field_ = field;
    ref_ = ref;
    // Focus is given after the field has joined the stream, so it is already in the window's view
    // tree.
    if (tile_.window) tile_.window->makeFirstResponder(field.get());
}

// Returning true means the key was dealt with here; false leaves it to the field's normal
// handling.
bool ReviewNotes::doCommandBySelector(TextField& field, const std::string& selector) {
    if (!field_ || &field != field_.get()) return false;
    // A selector may carry a trailing colon: "insertNewline:" and "insertNewline" are treated
    // alike.
    const std::string command = !selector.empty() && selector.back() == ':' ? selector.substr(0, selector.size() - 1) : selector;
    if (command == "insertNewline") {
        // Return adds the note; with Command held it also sends.
        addNote((field_->modifiersNow() & NSEventModifierFlagCommand) != 0);
        return true;
    }
    if (command == "cancelOperation") {
        closeNote();
        return true;
    }
    if (command == "insertNewlineIgnoringFieldEditor" || command == "insertLineBreak") {
        // Plain Return is taken for adding, so these commands are the way to a second line in a
        // note.
        field_->insertText("\n");
        return true;
    }
    return false;
}

void ReviewNotes::controlTextDidChange(TextField& field) { tile_.hail().controlTextDidChange(field); }

// Ends the editor and forgets its diff line together, as addNote needs both. Does nothing to the
// window when no editor is open.
void ReviewNotes::closeNote() {
    if (field_) {
        // Editing ends with the editor: the window keeps no responder inside a removed view.
        if (tile_.window && field_->currentEditor()) tile_.window->makeFirstResponder(nullptr);
        field_->removeFromSuperview();
    }
    field_.reset();
    ref_.reset();
}

void ReviewNotes::addNote(bool send) {
    if (!field_ || !ref_ || !tile_.validCurrent()) return;
    const LinkTile::Session& tab = tile_.sessions[size_t(tile_.current)];
    const std::string key = tile_.pillKey(tab);
    const std::string text(UnicodeText::trimWhite(field_->stringValue()));
    // Copied, like the text above, because closeNote resets ref_ and the field.
    const DiffRef ref = *ref_;
    closeNote();
    // Blank text just closes the editor, and nothing is sent even if Command was held.
    if (text.empty()) return;
    const std::string folder = tab.cwd.value_or("");
    std::string file = ref.path;
    // With the folder "/w/app", "src/a.cpp" becomes "/w/app/src/a.cpp" for reading and is shown as
    // "src/a.cpp" again. An absolute path outside the folder is shown whole, and without a folder
    // the path stays as the diff gave it.
    if (file.empty() || file.front() != '/')
        file = folder.empty() ? file : (folder.back() == '/' ? folder : folder + "/") + file;
    std::string shownPath = file;
    if (!folder.empty() && UnicodeText::startsWith(file, folder + "/")) shownPath = file.substr(folder.size() + 1);
    // A deleted line is no longer in the file, so it is not searched for. Any other line is
    // located by its text in the file as it is now, because line positions may have moved since
    // the diff.
    const Review::Where where = ref.op == Review::Op::del ? Review::Where::deleted()
                                                          : Review::locateInFile(ref.text, ref.op, readForReview(file));
    auto& notes = notes_[key];
    notes.push_back({shownPath, ref.op, ref.text, where, text});
    Log::info("review: note on " + shownPath + " (" + std::to_string(notes.size()) + " waiting)");
    refreshTray();
    // Sends every note waiting on this tab, the new one among them.
    if (send) sendReview();
}

void ReviewNotes::clearReview(bool ask) {
    auto* tab = tile_.currentTab();
    if (!tab) return;
    auto it = notes_.find(tile_.pillKey(*tab));
    if (it == notes_.end() || it->second.empty()) return;
    // A single note is discarded without a question; two or more are confirmed first when asking
    // is wanted.
    if (ask && it->second.size() > 1) {
        Alert alert;
        alert.messageText = "Discard " + std::to_string(it->second.size()) + " review notes?";
        alert.informativeText = "They have not been sent to " + tab->name + ".";
        alert.addButton("Discard");
        alert.addButton("Keep");
        if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
        // Looked up again because the notes may have changed while the dialog was open, which
        // would leave the earlier iterator dangling.
        it = notes_.find(tile_.pillKey(*tab));
        if (it == notes_.end()) return;
    }
    notes_.erase(it);
    refreshTray();
}

// Returns null when there is no tab or no note. The entries show the notes as they were when the
// menu was built, so each removal checks again what it is about to erase.
std::shared_ptr<Menu> ReviewNotes::reviewMenu() {
    auto* tab = tile_.currentTab();
    if (!tab) return nullptr;
    const std::string key = tile_.pillKey(*tab);
    auto it = notes_.find(key);
    if (it == notes_.end() || it->second.empty()) return nullptr;
    auto menu = std::make_shared<Menu>("REVIEW");
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    for (size_t i = 0; i < it->second.size(); ++i) {
        const Review::Note note = it->second[i];
        auto item = menu->addItem(std::to_string(i + 1) + ". " + lastComponent(note.path) + " \u2014 " +
                                  std::string(UnicodeText::characterPrefix(note.note, 50)));
        auto sub = std::make_shared<Menu>("");
        // The note removed is the one listed: when the notes changed meanwhile, the same note at that
        // place or none.
        sub->addItem("Remove this note", [weak, key, i, note](MenuItem&) {
            auto t = weak.lock();
            if (!t) return;
            auto found = t->review().notes_.find(key);
            if (found == t->review().notes_.end() || i >= found->second.size() || found->second[i] != note) return;
            found->second.erase(found->second.begin() + std::ptrdiff_t(i));
            // A tab's last note takes its entry along, as sendReview does too, so the map keeps no
            // empty lists.
            if (found->second.empty()) t->review().notes_.erase(found);
            t->review().refreshTray();
        });
        item->setSubmenu(sub);
    }
    menu->popUp(nullptr, CGPoint(0, tile_.reviewTray->frame().height() + 2), tile_.reviewTray.get());
    return menu;
}

// Called after each change of the notes. It counts those of the current tab and hides the tray at
// zero.
void ReviewNotes::refreshTray() {
    size_t n = 0;
    if (auto* tab = tile_.currentTab())
        if (auto it = notes_.find(tile_.pillKey(*tab)); it != notes_.end()) n = it->second.size();
    const bool wasHidden = tile_.reviewTray->isHidden();
    tile_.reviewTray->count = int(n);
    tile_.reviewTray->setHidden(n == 0);
    tile_.reviewTray->setNeedsDisplay();
    // The hail area and the stream are laid out again only when the tray appears or disappears; a
    // changed number needs just a redraw.
    if (wasHidden != tile_.reviewTray->isHidden()) {
        tile_.layoutHail();
        tile_.layoutStream(!tile_.live->isHidden());
    }
}

void ReviewNotes::sendReview() {
    auto* tab = tile_.currentTab();
    if (!tab) return;
    const std::string key = tile_.pillKey(*tab);
    auto it = notes_.find(key);
    if (it == notes_.end() || it->second.empty()) return;
    // A copy of what goes out. Notes may be added or removed before the result arrives, and this
    // list tells the callback which ones were sent.
    const auto notes = it->second;
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    tile_.sendHail(Review::message(notes, "Ovan"), std::nullopt, [weak, key, notes](bool ok) {
        auto t = weak.lock();
        // After a failed send all notes stay and can be sent again.
        if (!t || !ok) return;
        auto found = t->review().notes_.find(key);
        if (found != t->review().notes_.end()) {
            auto& list = found->second;
            // Each sent note removes one equal note at most. If [a, b] was sent and c was added
            // meanwhile, [a, b, c] shrinks to [c]; a note removed in between is simply not found.
            for (const auto& sent : notes)
                if (auto pos = std::find(list.begin(), list.end(), sent); pos != list.end()) list.erase(pos);
            if (list.empty()) t->review().notes_.erase(found);
        }
        t->review().refreshTray();
        Log::info("review: sent " + std::to_string(notes.size()) + " note" + (notes.size() == 1 ? "" : "s"));
    });
}

CommandResult ReviewNotes::reviewCLI(const std::string& sub) {
    auto* tab = tile_.currentTab();
    if (!tab) return CommandResult::refusal(ReplyCode::failed, "no tab");
    const std::string key = tile_.pillKey(*tab);
    auto it = notes_.find(key);
    // Taken before send or clear runs, as the replies below report it after the notes may be gone.
    const size_t count = it == notes_.end() ? 0 : it->second.size();
    if (sub == "list") {
        nlohmann::json notes = nlohmann::json::array();
        // The iterator may be the map's end when the count is 0, so it is not followed then.
        if (count)
            for (const auto& n : it->second) notes.push_back({{"path", n.path}, {"note", n.note}});
        return CommandResult::success(
            {{"tab", tab->name}, {"notes", notes}, {"message", count ? Review::message(it->second, "Ovan") : ""}});
    }
    if (sub == "send") {
        if (!count) return CommandResult::refusal(ReplyCode::failed, "no notes");
        sendReview();
        // Reports how many notes were handed over. Whether they arrived is known to sendReview's
        // callback, and this reply does not wait for it.
        return CommandResult::success({{"sent", count}});
    }
    if (sub == "clear") {
        // No question is asked, as a command line call should not stop at a dialog.
        clearReview(false);
        return CommandResult::success({{"cleared", count}});
    }
    return CommandResult::refusal(ReplyCode::usage, "usage: vorn term review [list|send|clear]");
}

std::vector<Review::Note> ReviewNotes::notes(const std::string& key) const {
    // Uses find rather than indexing, so asking about an unknown tab adds no entry; the caller
    // gets a copy.
    auto it = notes_.find(key);
    return it == notes_.end() ? std::vector<Review::Note>{} : it->second;
}

}  // namespace vorn
