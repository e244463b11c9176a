#pragma once
// The Messages tile's reply field: an editable text view that grows with its text up to five lines,
// sends on Return (Option- or Control-Return break the line), shows a placeholder while empty, stays
// read-only while the open conversation cannot be answered, and refuses to paste a secret-looking
// text (Option held pastes it anyway). Its spelling is checked as it is typed, in one spell document
// per open conversation, leaving alone what the conversation's shield protects (names, recurring
// words, code, links …), with "Don't flag in this conversation" in a misspelt word's menu.
#include <functional>
#include <string>

#include "Platform/ui/TextView.h"
#include "VornCore/messages/SpellShield.h"

namespace vorn {

class ReplyTextView : public TextView {
public:
    ReplyTextView();
    ~ReplyTextView() override;

    std::string placeholder;
    bool replyEnabled = false;
    std::function<void()> onSend;
    // Told when a paste was refused for looking secret.
    std::function<void()> onSecretPaste;

    // The height the text wants: its lines (at most five) plus the insets.
    double wantedHeight();
    void retheme();

    // The open conversation (none: the spell context closes), its thread and loaded messages.
    void updateSpellContext(const std::optional<std::string>& conversationID, const MessagesProvider::Thread* thread,
                            const std::vector<MessagesProvider::Message>& messages);
    void closeSpellContext();
    const SpellShield& shield() const { return shield_; }
    std::optional<std::int64_t> conversationTag() const { return conversationTag_; }
    std::int64_t spellCheckerDocumentTag() const override { return conversationTag_.value_or(0); }
    // The menu of a right click at a point of the view.
    std::shared_ptr<Menu> menuAt(CGPoint point);
    std::shared_ptr<Menu> menuForEvent(const Event& e) override;

    void keyDown(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

    // Drops. Every drop is offered to `onFileDrop` first (files and pictures to stage as
    // attachments); true means it took it. Otherwise dropped text is inserted like typing, while the
    // conversation takes replies, unless it looks like a password or key: then `onSecretDrop` is told
    // and nothing is inserted (Option held while dropping inserts it anyway).
    std::function<bool(const Pasteboard&)> onFileDrop;
    std::function<void()> onSecretDrop;
    DragOperation draggingEntered(const DraggingInfo& info) override;
    bool performDragOperation(const DraggingInfo& info) override;

private:
    // Pushes the shield's words to the checker and checks the text again.
    void applySpellContext();
    void ignoreInConversation(std::int64_t tag, const std::string& word, SpellChecker::Range range);

    bool optionHeld_ = false;
    SpellShield shield_;
    std::optional<std::int64_t> conversationTag_;
};

}  // namespace vorn
