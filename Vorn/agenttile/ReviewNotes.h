#pragma once
// Review notes on the agent tile's tabs: the note editor on a diff line of the transcript (at most
// one), the notes waiting per tab, the tray's count, its list menu with its removals and the discard
// (asking first for more than one), and the command line's list, send and clear. A send removes only
// the notes it sent. Notes live in memory only. Made once with the tile, which owns it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "Platform/ui/TextField.h"
#include "Vorn/base/CommandResult.h"
#include "VornCore/agenttile/StyledText.h"
#include "VornCore/transcripts/Review.h"

namespace vorn {

class LinkTile;
class Menu;
class NoteField;

class ReviewNotes : public TextFieldDelegate {
public:
    explicit ReviewNotes(LinkTile& tile) : tile_(tile) {}
    ReviewNotes(const ReviewNotes&) = delete;
    ReviewNotes& operator=(const ReviewNotes&) = delete;

    // The note editor's keys: Return adds (Command-Return sends them all), Esc closes, the line-break
    // commands break the line.
    bool doCommandBySelector(TextField& field, const std::string& selector) override;
    // Typing in a note counts as editing the prompt line (a voice prompt waiting to go stops).
    void controlTextDidChange(TextField& field) override;

    // The open note editor, or none.
    const std::shared_ptr<NoteField>& editor() const { return field_; }
    // The notes waiting on the tab of a pill key.
    std::vector<Review::Note> notes(const std::string& key) const;
    // Whether any tab has notes waiting.
    bool any() const { return !notes_.empty(); }

    void openNote(const DiffRef& ref, const CGRect& rect);
    void closeNote();
    // The editor's note added to the current tab's, and with `send` all of them sent.
    void addNote(bool send);
    void clearReview(bool ask);
    std::shared_ptr<Menu> reviewMenu();
    // The tray shows the current tab's count (and hides at none).
    void refreshTray();
    void sendReview();
    CommandResult reviewCLI(const std::string& sub);

private:
    LinkTile& tile_;
    std::map<std::string, std::vector<Review::Note>> notes_;  // by pill key
    std::shared_ptr<NoteField> field_;
    std::optional<DiffRef> ref_;
};

}  // namespace vorn
