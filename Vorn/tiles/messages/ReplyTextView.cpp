/*
 * Ties a plain text view to the conversation it answers, through hooks set up in the constructor.
 * Key presses pass through keyDown, which notes the Option key, and on to commandHook, which
 * decides whether a command sends, is refused or goes ahead. Drops take their own path with the
 * same secret tests. Spelling rests on two things that must move together: the shield, which knows
 * the conversation's words, and the tag of its document in the shared checker. updateSpellContext
 * opens, switches and closes that pair, and applySpellContext pushes changed words to the checker.
 */
#include "Vorn/tiles/messages/ReplyTextView.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Platform/ui/Menu.h"
#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn {

ReplyTextView::ReplyTextView() {
    font = Font::system(14);
    textContainerInset = CGSize(6, 7);
    lineFragmentPadding = 5;
    drawsBackground = false;
    isRichText = false;
    checking.continuousSpelling = true;
    // Results inside what the conversation protects are dropped; without a conversation all pass.
    spellResultsFilter = [this](std::vector<SpellChecker::Range> found) {
        if (!conversationTag_) return found;
        const auto kept = shield_.protectedRanges(Utf16Text::fromUtf8(string()));
        std::vector<SpellChecker::Range> out;
        for (const auto& r : found)
            if (!SpellShield::intersects(SpellShield::Range{r.location, r.length}, kept)) out.push_back(r);
        return out;
    };
    retheme();
    registeredDraggedTypes = {PasteboardType::fileURL, PasteboardType::png, PasteboardType::tiff, PasteboardType::string};
    // Returning true marks the command as dealt with, so the text view does not carry it out;
    // false lets it run as usual.
    commandHook = [this](const std::string& selector) {
        if (!replyEnabled) return true;  // read-only: no edits, no sends
        if (selector == "insertNewline:") {
            if (onSend) onSend();
            return true;
        }
        if (selector == "paste:" || selector == "pasteAsPlainText:") {
            const auto text = Pasteboard::general().string().value_or("");
            if (!optionHeld_ && (SecretSniff::looksSecret(text) || SecretSniff::chatLooksSecret(text))) {
                if (onSecretPaste) onSecretPaste();
                return true;
            }
        }
        return false;
    };
}

ReplyTextView::~ReplyTextView() {
    if (conversationTag_) SpellChecker::shared().closeSpellDocument(*conversationTag_);
}

void ReplyTextView::updateSpellContext(const std::optional<std::string>& conversationID, const MessagesProvider::Thread* thread,
                                       const std::vector<MessagesProvider::Message>& messages) {
    auto& checker = SpellChecker::shared();
    // Closing must come before a new tag is taken, or the old conversation's spell document would
    // stay open in the checker.
    if (shield_.conversationID() && !conversationID) closeSpellContext();
    if (conversationID && shield_.conversationID() != conversationID) {
        closeSpellContext();
        conversationTag_ = checker.uniqueSpellDocumentTag();
    }
    if (!conversationTag_) return;
    // A word ignored through the checker's own commands becomes one of the conversation's own.
    const std::set<std::string> before = shield_.ignoredWords();
    for (const std::string& word : checker.ignoredWords(*conversationTag_))
        if (!before.count(word)) shield_.ignore(word);
    // Taken after the checker's words were adopted and before the shield updates, so either change
    // is noticed. If before is {a} and the checker holds {a, b}, noted is {a, b}, differs from
    // before, and the words are pushed. With no change the text is not checked again.
    const std::set<std::string> noted = shield_.ignoredWords();
    shield_.update(conversationID, thread, messages);
    if (shield_.ignoredWords() != noted || noted != before) applySpellContext();
}

void ReplyTextView::closeSpellContext() {
    if (conversationTag_) SpellChecker::shared().closeSpellDocument(*conversationTag_);
    conversationTag_.reset();
    // Clearing the shield's conversation too makes the next updateSpellContext see a change and
    // open a new document.
    shield_.update(std::nullopt, nullptr, {});
}

void ReplyTextView::applySpellContext() {
    if (!conversationTag_) return;
    const std::set<std::string> words = shield_.ignoredWords();
    SpellChecker::shared().setIgnoredWords({words.begin(), words.end()}, *conversationTag_);
    // Old marks go first, so a word that has just become ignored loses its underline before the
    // text is checked again.
    clearSpellingState();
    if (!string().empty()) checkSpelling();
}

std::shared_ptr<Menu> ReplyTextView::menuForEvent(const Event& e) { return menuAt(convertFromWindow(e.locationInWindow)); }

std::shared_ptr<Menu> ReplyTextView::menuAt(CGPoint point) {
    // The text view's own items, then the conversation's spelling item for a misspelt word.
    std::weak_ptr<View> weak = weak_from_this();
    // Wraps a member function for a menu item. The item holds a weak reference, so choosing it
    // after the view has gone does nothing.
    auto on = [weak](void (ReplyTextView::*op)()) {
        return [weak, op](MenuItem&) {
            if (auto self = std::static_pointer_cast<ReplyTextView>(weak.lock())) ((*self).*op)();
        };
    };
    auto menu = Menu::make();
    menu->addItem("Cut", on(&ReplyTextView::cut));
    menu->addItem("Copy", on(&ReplyTextView::copy));
    menu->addItem("Paste", on(&ReplyTextView::paste));
    if (!conversationTag_) return menu;
    const auto index = characterIndexAt(point);
    if (!index || !isMisspelledAt(*index)) return menu;
    const SpellChecker::Range word = wordRangeAt(*index);
    // Ranges count UTF-16 units while string() is UTF-8, so the text is converted before it is
    // measured or sliced. An "é" is one unit here but two bytes there.
    const std::u16string text = Utf16Text::fromUtf8(string());
    if (word.length <= 0 || word.location + word.length > std::int32_t(text.size())) return menu;
    if (SpellShield::intersects(SpellShield::Range{word.location, word.length}, shield_.protectedRanges(text))) return menu;
    const std::string spelled = Utf16Text::toUtf8(std::u16string_view(text).substr(word.location, word.length));
    menu->addItem(MenuItem::separator());
    // The tag is copied so that the item stays bound to the conversation the menu was opened for,
    // even if another is open when it is chosen.
    const std::int64_t tag = *conversationTag_;
    menu->addItem("Don't flag in this conversation", [weak, tag, spelled, word](MenuItem&) {
        if (auto self = std::static_pointer_cast<ReplyTextView>(weak.lock())) self->ignoreInConversation(tag, spelled, word);
    });
    return menu;
}

void ReplyTextView::ignoreInConversation(std::int64_t tag, const std::string& word, SpellChecker::Range range) {
    // Another conversation, or none, is open by now; the word must not be added to the wrong
    // shield.
    if (!conversationTag_ || *conversationTag_ != tag) return;
    // The text may have changed while the menu was open.
    const std::u16string text = Utf16Text::fromUtf8(string());
    if (range.location < 0 || range.location + range.length > std::int32_t(text.size())) return;
    if (Utf16Text::toUtf8(std::u16string_view(text).substr(range.location, range.length)) != word) return;
    shield_.ignore(word);
    applySpellContext();
}

void ReplyTextView::retheme() { textColor = toColor(Theme::palette().text); }

// With a line of 17 and an inset of 7, empty text wants 14 + 17 = 31, and ten lines are held to 14
// + 85 = 99.
double ReplyTextView::wantedHeight() {
    const double line = std::ceil(TextLayout::metricsOf(effectiveFont()).lineHeight());
    const double used = string().empty() ? line : std::max(line, usedRect().size.height);
    // One to five lines, plus the container's inset above and below.
    return 2 * textContainerInset.height + std::min(used, line * 5);
}

void ReplyTextView::keyDown(const Event& e) {
    // commandHook receives just a selector, so the Option state is left here for its paste check.
    optionHeld_ = (e.modifierFlags & NSEventModifierFlagOption) != 0;
    // Read-only drops ordinary typing here; presses with Command still reach the text view.
    if (!replyEnabled && !(e.modifierFlags & NSEventModifierFlagCommand)) return;
    TextView::keyDown(e);
    optionHeld_ = false;
}

void ReplyTextView::draw(GraphicsContext& ctx, const CGRect& dirty) {
    if (string().empty()) {
        // Where the first line's text would start.
        const CGPoint at = textContainerOrigin();
        const double line = std::ceil(TextLayout::metricsOf(effectiveFont()).lineHeight());
        TextLayout::Options o;
        o.truncation = TextTruncation::end;
        // A view narrower than its margins gets a width of zero, not a negative one.
        const double width = std::max(0.0, bounds().width() - 2 * at.x);
        o.width = width;
        const auto c = Theme::palette().text;
        drawText(ctx, AttributedString(placeholder, TextAttributes(effectiveFont(), Color::rgb(c.r, c.g, c.b, 0.4))),
                 CGRect(at.x, at.y, width, line), o);
    }
    // Runs after the placeholder, so what the text view draws lies over it; drawsBackground is
    // off, so no background hides it.
    TextView::draw(ctx, dirty);
}

// Drops: files and pictures go to the owner; text is guarded like a paste.

DragOperation ReplyTextView::draggingEntered(const DraggingInfo& info) {
    const auto types = info.pasteboard.types();
    const bool carriesFiles = std::any_of(types.begin(), types.end(), [](const std::string& t) {
        return t == PasteboardType::fileURL || t == PasteboardType::png || t == PasteboardType::tiff;
    });
    // Files are welcomed even while the field is read-only, as long as someone listens for them.
    if (carriesFiles && onFileDrop) return DragOperation::copy;
    return replyEnabled ? TextView::draggingEntered(info) : DragOperation::none;
}

bool ReplyTextView::performDragOperation(const DraggingInfo& info) {
    // Offered before the read-only test, matching draggingEntered; the tests below concern text
    // alone.
    if (onFileDrop && onFileDrop(info.pasteboard)) return true;
    const auto text = info.pasteboard.string();
    if (!replyEnabled || !text || text->empty()) return false;
    const auto types = info.pasteboard.types();
    // The source may mark its pasteboard as concealed, which counts as secret whatever the text
    // looks like.
    const bool concealed = std::find(types.begin(), types.end(), SecretSniff::concealedType) != types.end();
    // Option is read from the drag itself, since no key press goes through keyDown during a drop.
    if (!(info.modifierFlags & NSEventModifierFlagOption) &&
        (concealed || SecretSniff::looksSecret(*text) || SecretSniff::chatLooksSecret(*text))) {
        if (onSecretDrop) onSecretDrop();
        return false;
    }
    return TextView::performDragOperation(info);
}

}  // namespace vorn
