// The prompt line: the field's commands, submission with its confirm window and take-back hold, Esc,
// recall, the field's height and the row's layout. Every held prompt is kept: Esc takes back the
// newest still pending, and each send removes only its own entry.
#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Menu.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/NoteField.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/SlashMenu.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/voice/MicPill.h"
#include "VornCore/agenttile/HailKeys.h"
#include "VornCore/agenttile/HailText.h"
#include "VornCore/agenttile/HailWindows.h"
#include "VornCore/agenttile/TileLayout.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Runs the tile's prompt field and the review-note editor, which share one delegate. A key command
// is first matched to the note editor; otherwise it becomes a set of facts for HailKeys::decide,
// whose answer drives the slash menu, voice, Esc, recall or submission. A submitted prompt waits
// in `held` until its timer calls sendHeld or Esc takes it back. Sent and cleared texts are
// remembered for recall, and each change of text refits the field and, when its height or badge
// changes, lays out the row and stream again.
Date wallNow() { return std::chrono::system_clock::now(); }

// Removes one trailing colon, so "cancelOperation:" matches "cancelOperation"; text without a
// colon comes back unchanged.
std::string stripColon(const std::string& selector) {
    return !selector.empty() && selector.back() == ':' ? selector.substr(0, selector.size() - 1) : selector;
}

}  // namespace

std::string LinkTile::hailText() const { return hailField->stringValue(); }

// Setting the value alone would leave the badge and height showing the previous text.
void LinkTile::setHailText(const std::string& text) {
    hailField->setStringValue(text);
    fitHail();
}

// Read afresh at each submission, so a changed setting applies to the next prompt and not to those
// already held.
double LinkTile::hailZire() {
    auto value = UserDefaults::standard().json("hail.undoSeconds");
    return HailWindows::undoSeconds(value ? &*value : nullptr);
}

// Typing takes over from dictation: the automatic send is called off before anything else reacts
// to the new text.
void LinkTile::controlTextDidChange(TextField&) {
    if (talk_) talk_->cancelAutoSend();
    slash_->updateSlash();
    fitHail();
}

bool LinkTile::doCommandBySelector(TextField& field, const std::string& selector) {
    // The review-note editor: Return adds (Command-Return sends them all), Esc closes, the line-break
    // commands break the line.
    if (const auto& note = review_->editor(); note && &field == note.get()) {
        const std::string command = stripColon(selector);
        if (command == "insertNewline") {
            // Command is read from the modifiers of the key being handled, because the selector is
            // the same with or without it.
            review_->addNote((note->modifiersNow() & NSEventModifierFlagCommand) != 0);
            return true;
        }
        if (command == "cancelOperation") {
            review_->closeNote();
            return true;
        }
        if (command == "insertNewlineIgnoringFieldEditor" || command == "insertLineBreak") {
            note->insertText("\n");
            return true;
        }
        return false;
    }
    HailKeys::Facts f;
    f.command = stripColon(selector);
    f.slashVisible = !slashMenu->isHidden();
    // Guards the index on the next line: an empty list has no valid selection, whatever `sel`
    // holds.
    f.slashSelectionValid = slashMenu->sel >= 0 && slashMenu->sel < int(slashMenu->items.size());
    if (f.slashSelectionValid) f.slashSelected = slashMenu->items[size_t(slashMenu->sel)].name;
    f.trimmedText = std::string(UnicodeText::trimSpaces(hailText()));
    // Shift-Return and Return can arrive as the same selector, so Shift has to be passed as a
    // separate fact.
    f.shift = (hailField->modifiersNow() & NSEventModifierFlagShift) != 0;
    f.fieldEmpty = hailText().empty();
    f.hasGhost = ghost.has_value();
    f.listening = talk_ && talk_->listening();
    // The index is evaluated only once validCurrent has passed; `current` can point at no session.
    f.recallable = validCurrent() && (clearedHail || lastHail.count(pillKey(sessions[size_t(current)])));
    f.currentValid = validCurrent();
    using A = HailKeys::Action;
    switch (HailKeys::decide(f)) {
        case A::slashUp:
            slashMenu->sel = HailKeys::up(slashMenu->sel, int(slashMenu->items.size()));
            slashMenu->setNeedsDisplay();
            return true;
        case A::slashDown:
            slashMenu->sel = HailKeys::down(slashMenu->sel, int(slashMenu->items.size()));
            slashMenu->setNeedsDisplay();
            return true;
        case A::slashComplete: {
            const SlashCommand c = slashMenu->items[size_t(slashMenu->sel)];
            // The trailing space leaves the caret ready for an argument, and the hint, if there is
            // one, is only flashed and never put in the field.
            setHailText("/" + c.name + " ");
            slashMenu->setHidden(true);
            if (c.argumentHint) flash("/" + c.name + " " + *c.argumentHint);
            return true;
        }
        case A::slashHide: slashMenu->setHidden(true); return true;
        // insertText is followed by a fit by hand, so the field grows for the new line.
        case A::lineBreak: hailField->insertText("\n"); fitHail(); return true;
        case A::takeGhost: setHailText(*ghost); return true;
        case A::cancelVoice: talk_->cancelVoice(); return true;
        case A::escape: hailEscape(); return true;
        // With nothing to recall this is false, and the arrow key keeps its normal effect in the
        // field.
        case A::recall: return recallHail();
        case A::submit:
            slashMenu->setHidden(true);
            submitHail();
            return true;
        case A::pass: break;
    }
    // Reached only when decide passed the key on. The menu was visible when the facts were taken,
    // and Return should not leave it open.
    if (f.slashVisible && f.command == "insertNewline") slashMenu->setHidden(true);
    return false;
}

// Queues the cleaned text for the current tab. Without a tab, or when cleaning leaves nothing, it
// returns with the field untouched.
void LinkTile::submitHail() {
    if (talk_) talk_->cancelAutoSend();
    auto* tab = currentTab();
    if (!tab) return;
    const auto prepared = HailText::prepare(hailText());
    if (prepared.text.empty()) return;
    const Date now = wallNow();
    // A prompt that needs confirming goes only when this is called again before the deadline set
    // below; the typed text stays in the field until then.
    auto confirm = HailWindows::confirm(prepared.needsConfirm(), prepared.reason(), prepared.lines,
                                        multiLineConfirmUntil, now);
    if (!confirm.send) {
        multiLineConfirmUntil = HailWindows::after(now, HailWindows::kConfirmSeconds);
        flash(*confirm.flash);
        return;
    }
    // The confirmation is spent, so the next prompt that needs one must ask again.
    multiLineConfirmUntil.reset();
    if (prepared.removed >= 1)
        Log::info("link: HAIL had " + std::to_string(prepared.removed) + " control character(s) removed before sending");
    // Emptied only after the confirmation. From here on `prepared.text` is the only copy until it
    // is held.
    setHailText("");
    if (prepared.text == "/model") {
        controls_->modelMenu()->popUp(nullptr, CGPoint(0, hailField->frame().height() + 4), hailField.get());
        return;
    }
    std::optional<SlashCommand> command;
    // front() is valid because empty text returned earlier. "/clear" has no space, so the count is
    // npos - 1 and substr takes "clear" to the end.
    if (prepared.text.front() == '/') command = slash_->command(prepared.text.substr(1, prepared.text.find(' ') - 1));
    Held h;
    h.serial = ++heldSerial;
    h.text = prepared.text;
    // The key, not the index, ties the prompt to its tab, so switching or reordering tabs during
    // the hold does not redirect it.
    h.key = pillKey(*tab);
    h.name = tab->name;
    h.command = command;
    const double hold = hailZire();
    // Comes before the zero-hold shortcut because sendHeld sends only what it finds in this list.
    held.push_back(h);
    if (hold <= 0) return sendHeld(h.serial);
    std::weak_ptr<LinkTile> weak = weak_from_this();
    const uint64_t serial = h.serial;
    // Only the serial is captured. If Esc has removed the entry by then, the lookup fails and
    // nothing goes out.
    held.back().timer = RunLoop::main().after(hold, [weak, serial] {
        if (auto t = weak.lock()) t->sendHeld(serial);
    });
    flash(HailWindows::holdFlash(UnicodeText::upper(tab->name), hold));
}

// Removes the entry before sending, so it can no longer be taken back once the send has begun.
void LinkTile::sendHeld(uint64_t serial) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.serial == serial; });
    if (it == held.end()) return;
    const Held h = *it;
    held.erase(it);
    auto index = indexByKey(h.key);
    // The tab closed during the hold; its prompt goes back into the field under the name saved at
    // submission.
    if (!index) {
        setHailText(h.text);
        flash(h.name + " IS GONE \u2014 NOT SENT");
        return;
    }
    const int64_t pid = sessions[*index].pid;
    sendHail(h.text, int(*index));
    // Stored whatever the outcome of the send, so a refused prompt can still be recalled. It is
    // kept by tab key, each send replacing the one before.
    lastHail[h.key] = h.text;
    // A picker command shows its choices in the terminal, so the tile brings that tab forward when
    // a reveal callback is set.
    if (h.command && h.command->picker) {
        flash("/" + h.command->name + " OPENS IN THE TERMINAL \u2197");
        if (onReveal) onReveal(pid);
    }
}

// One key with several meanings: HailWindows::escape chooses from the held list, the field, the
// current tab and the arming deadline.
void LinkTile::hailEscape() {
    const Date now = wallNow();
    switch (HailWindows::escape(!held.empty(), hailText().empty(), validCurrent(), escArmedUntil, now)) {
        case HailWindows::Escape::takeBack: {
            // Copied before pop_back destroys it. The timer is then cancelled so that it does not
            // fire for an entry that is gone.
            Held h = held.back();
            held.pop_back();
            RunLoop::main().cancel(h.timer);
            setHailText(h.text);
            flash("NOT SENT \u00B7 BACK IN HAIL");
            Log::info("link: a HAIL to " + h.name + " was taken back before it went");
            return;
        }
        case HailWindows::Escape::clear:
            // Saved before the field is emptied, since setHailText("") would lose it.
            clearedHail = hailText();
            setHailText("");
            flash("CLEARED \u00B7 \u2191 BRINGS IT BACK");
            return;
        case HailWindows::Escape::interrupt:
            escArmedUntil.reset();
            interrupt(sessions[size_t(current)]);
            return;
        case HailWindows::Escape::arm:
            // The first Esc only sets a deadline of kEscSeconds; the interrupt needs another
            // before it passes.
            escArmedUntil = HailWindows::after(now, HailWindows::kEscSeconds);
            flash("ESC AGAIN TO INTERRUPT " + UnicodeText::upper(sessions[size_t(current)].name));
            return;
        case HailWindows::Escape::nothing: return;
    }
}

// After clearing "b" with "a" sent earlier, the first recall gives "b" and the second gives "a".
bool LinkTile::recallHail() {
    auto* tab = currentTab();
    if (!tab) return false;
    std::optional<std::string> text = clearedHail;
    if (!text)
        if (auto it = lastHail.find(pillKey(*tab)); it != lastHail.end()) text = it->second;
    if (!text) return false;
    clearedHail.reset();
    setHailText(*text);
    return true;
}

// Cleans the text again to get the badge, then measures the raw text, because the field shows what
// was typed and not what would be sent.
void LinkTile::fitHail() {
    const auto prepared = HailText::prepare(hailText());
    const auto badge = prepared.badge();
    const bool wasHidden = hailBadge->isHidden();
    if (badge) {
        hailBadge->setStringValue(badge->text);
        hailBadge->font = Theme::display(11);
        hailBadge->textColor = badge->warn ? Color::rgb(1.0, 0.72, 0.25) : toColor(Theme::palette().text).withAlpha(0.6);
    }
    hailBadge->setHidden(!badge);
    const double lineHeight = 17;
    const double width = std::max(1.0, hailField->frame().width() - 20);
    double textHeight = lineHeight;
    // Empty text is not measured and counts as one line of 17 points.
    if (!hailText().empty()) {
        TextLayout::Options options;
        options.width = width;
        options.wraps = true;
        textHeight = TextLayout(AttributedString(hailText(), TextAttributes(Font::system(14))), options).size().height;
    }
    const double height = TileLayout::fieldHeight(textHeight, lineHeight);
    // A badge that appears or vanishes forces a layout even at the same height. The stream is laid
    // out after the row, once hailH is current.
    if (std::abs(height - hailH) > 0.5 || wasHidden != hailBadge->isHidden()) {
        hailH = height;
        layoutHail();
        layoutStream(!live->isHidden());
    }
}

// Depends on hailH from fitHail and on the card's present bounds, so it has to run again when
// either changes.
void LinkTile::layoutHail() {
    const CGRect b = card->bounds();
    TileLayout::HailInputs in;
    in.W = b.width();
    in.H = b.height();
    in.drawer = TileLayout::drawerAllowance(filesOpen, filesWidth);
    in.hailH = hailH;
    in.dash = Theme::palette().family == ThemeFamily::dash;
    // Measured in the font given here, so TileLayout::hail can decide from the width whether the
    // host label is shown.
    in.hostTextWidth = AttributedString(hostLabel->stringValue(), TextAttributes(Theme::display(12))).size().width;
    in.trayShown = !reviewTray->isHidden();
    in.clipShown = !clipStrip->isHidden();
    const auto r = TileLayout::hail(in);
    auto cg = [](const Rect& x) { return CGRect(x.x, x.y, x.w, x.h); };
    hailPill->setFrame(cg(r.pill));
    hailLabel->setFrame(cg(r.label));
    hailField->setFrame(cg(r.field));
    if (talk_) talk_->pill().setFrame(cg(r.mic));
    hostLabel->setHidden(!r.hostShown);
    hostLabel->setFrame(cg(r.host));
    reviewTray->setFrame(cg(r.tray));
    clipStrip->setFrame(cg(r.clip));
    hailBadge->setFrame(cg(r.badge));
    // A hidden menu is skipped; a visible one is placed again after the row has moved.
    if (!slashMenu->isHidden()) slash_->placeSlashMenu();
}

}  // namespace vorn
