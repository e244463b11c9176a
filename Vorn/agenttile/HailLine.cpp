// The prompt line: the field's commands, submission with its confirm window and take-back hold, Esc,
// recall, the field's height and the row's layout. Every held prompt is kept: Esc takes back the
// newest still pending, and each send removes only its own entry.
#include "Vorn/agenttile/HailLine.h"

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

// Turns what is typed in the tile's field into prompts that are held, sent, taken back or
// recalled. Edits and key commands arrive through the two delegate calls; HailKeys::decide picks
// an action from a snapshot of facts, and submission copies the text into `held`. A timer, or a
// hold of zero, then runs sendHeld, which finds the entry by serial and the tab by key, hands the
// text to the tile and remembers it for recall. Confirmation and Esc arming are wall-clock
// deadlines kept between calls. Code that changes the text must also refit, so that badge, height
// and layout follow.
Date wallNow() { return std::chrono::system_clock::now(); }

// Selectors arrive in the "insertNewline:" form and are compared as "insertNewline". The empty
// check comes first because back() on an empty string is undefined.
std::string stripColon(const std::string& selector) {
    return !selector.empty() && selector.back() == ':' ? selector.substr(0, selector.size() - 1) : selector;
}

}  // namespace

HailLine::~HailLine() { dropHeld(); }

// Timers are cancelled before the list is cleared, since their ids are kept only in the entries.
void HailLine::dropHeld() {
    for (const auto& h : held) RunLoop::main().cancel(h.timer);
    held.clear();
}

std::string HailLine::hailText() const { return tile_.hailField->stringValue(); }

// Refits at once, so callers need no fitHail of their own; the insertText path in
// doCommandBySelector has to call it itself.
void HailLine::setHailText(const std::string& text) {
    tile_.hailField->setStringValue(text);
    fitHail();
}

// An unset value is passed on as a null pointer, which leaves the default to
// HailWindows::undoSeconds.
double HailLine::hailZire() {
    auto value = UserDefaults::standard().json("hail.undoSeconds");
    return HailWindows::undoSeconds(value ? &*value : nullptr);
}

// An edit stops a pending voice auto-send, so half-changed text does not go by itself. The slash
// menu is updated before the fit because layoutHail places it only while it is visible.
void HailLine::controlTextDidChange(TextField&) {
    if (tile_.talk_) tile_.talk_->cancelAutoSend();
    tile_.slashLine().updateSlash();
    fitHail();
}

bool HailLine::doCommandBySelector(TextField&, const std::string& selector) {
    HailKeys::Facts f;
    f.command = stripColon(selector);
    f.slashVisible = !tile_.slashMenu->isHidden();
    // With three items, 0 to 2 are valid; -1 or 3 leaves slashSelected empty instead of indexing
    // outside the list.
    f.slashSelectionValid = tile_.slashMenu->sel >= 0 && tile_.slashMenu->sel < int(tile_.slashMenu->items.size());
    if (f.slashSelectionValid) f.slashSelected = tile_.slashMenu->items[size_t(tile_.slashMenu->sel)].name;
    f.trimmedText = std::string(UnicodeText::trimSpaces(hailText()));
    f.shift = (tile_.hailField->modifiersNow() & NSEventModifierFlagShift) != 0;
    f.fieldEmpty = hailText().empty();
    f.hasGhost = tile_.ghost.has_value();
    f.listening = tile_.talk_ && tile_.talk_->listening();
    // validCurrent comes first because `current` is used as an index right after it. Either a
    // cleared text or one sent to this tab is enough for recall.
    f.recallable = tile_.validCurrent() && (clearedHail_ || lastHail_.count(tile_.pillKey(tile_.sessions[size_t(tile_.current)])));
    f.currentValid = tile_.validCurrent();
    using A = HailKeys::Action;
    switch (HailKeys::decide(f)) {
        case A::slashUp:
            tile_.slashMenu->sel = HailKeys::up(tile_.slashMenu->sel, int(tile_.slashMenu->items.size()));
            tile_.slashMenu->setNeedsDisplay();
            return true;
        case A::slashDown:
            tile_.slashMenu->sel = HailKeys::down(tile_.slashMenu->sel, int(tile_.slashMenu->items.size()));
            tile_.slashMenu->setNeedsDisplay();
            return true;
        case A::slashComplete: {
            // A copy, so the name and hint stay usable even if the menu's items change while the
            // field's text is set.
            const SlashCommand c = tile_.slashMenu->items[size_t(tile_.slashMenu->sel)];
            setHailText("/" + c.name + " ");
            tile_.slashMenu->setHidden(true);
            if (c.argumentHint) tile_.flash("/" + c.name + " " + *c.argumentHint);
            return true;
        }
        case A::slashHide: tile_.slashMenu->setHidden(true); return true;
        case A::lineBreak: tile_.hailField->insertText("\n"); fitHail(); return true;
        case A::takeGhost: setHailText(*tile_.ghost); return true;
        case A::cancelVoice: tile_.talk_->cancelVoice(); return true;
        case A::escape: hailEscape(); return true;
        // A false from recallHail goes back to the field, which then handles the key as its own.
        case A::recall: return recallHail();
        case A::submit:
            tile_.slashMenu->setHidden(true);
            submitHail();
            return true;
        case A::pass: break;
    }
    // A Return that was passed on still closes the menu, but the false below leaves the key itself
    // to the field.
    if (f.slashVisible && f.command == "insertNewline") tile_.slashMenu->setHidden(true);
    return false;
}

// Works in order: stop auto-send, find the tab, clean the text, confirm, empty the field, then
// hold. Every return before the field is emptied leaves the typed text in place.
void HailLine::submitHail() {
    if (tile_.talk_) tile_.talk_->cancelAutoSend();
    auto* tab = tile_.currentTab();
    if (!tab) return;
    const auto prepared = HailText::prepare(hailText());
    if (prepared.text.empty()) return;
    const Date now = wallNow();
    auto confirm = HailWindows::confirm(prepared.needsConfirm(), prepared.reason(), prepared.lines,
                                        multiLineConfirmUntil_, now);
    // The first attempt opens a window of kConfirmSeconds and keeps the text; a repeat is judged
    // against that deadline. The flash is dereferenced unchecked, so confirm must supply one
    // whenever it says not to send.
    if (!confirm.send) {
        multiLineConfirmUntil_ = HailWindows::after(now, HailWindows::kConfirmSeconds);
        tile_.flash(*confirm.flash);
        return;
    }
    multiLineConfirmUntil_.reset();
    if (prepared.removed >= 1)
        Log::info("link: HAIL had " + std::to_string(prepared.removed) + " control character(s) removed before sending");
    setHailText("");
    // This exact text opens the model menu just below the field and is neither held nor sent.
    // "/model x" does not match and goes on as a prompt.
    if (prepared.text == "/model") {
        tile_.controls().modelMenu()->popUp(nullptr, CGPoint(0, tile_.hailField->frame().height() + 4), tile_.hailField.get());
        return;
    }
    std::optional<SlashCommand> command;
    // For "/review main" the space is at 7, so substr(1, 6) gives "review". Without a space, find
    // returns npos and substr stops at the end of the text.
    if (prepared.text.front() == '/') command = tile_.slashLine().command(prepared.text.substr(1, prepared.text.find(' ') - 1));
    Held h;
    // Serials start at 1 and identify an entry even after others have left the vector and
    // positions have shifted.
    h.serial = ++heldSerial_;
    h.text = prepared.text;
    h.key = tile_.pillKey(*tab);
    h.name = tab->name;
    h.command = command;
    const double hold = hailZire();
    // The entry must be in the list before sendHeld runs, even with no hold, because sendHeld
    // looks it up there.
    held.push_back(h);
    if (hold <= 0) return sendHeld(h.serial);
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    const uint64_t serial = h.serial;
    // The timer id is stored in the list's own entry, as `h` was copied into it. The callback
    // holds the tile weakly, so a tile that closes during the hold is not kept alive.
    held.back().timer = RunLoop::main().after(hold, [weak, serial] {
        if (auto t = weak.lock()) t->hail().sendHeld(serial);
    });
    tile_.flash(HailWindows::holdFlash(UnicodeText::upper(tab->name), hold));
}

// An entry already taken back or dropped is not found, and the call does nothing.
void HailLine::sendHeld(uint64_t serial) {
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.serial == serial; });
    if (it == held.end()) return;
    // Copied before erase, which would leave a reference into the vector invalid.
    const Held h = *it;
    held.erase(it);
    // The tab is looked up again by key, since its index may have changed during the hold. If it
    // is gone, the text returns to the field.
    auto index = tile_.indexByKey(h.key);
    if (!index) {
        setHailText(h.text);
        tile_.flash(h.name + " IS GONE \u2014 NOT SENT");
        return;
    }
    // Read before the send, so the reveal below uses the tab found here even if the session list
    // changes meanwhile.
    const int64_t pid = tile_.sessions[*index].pid;
    tile_.sendHail(h.text, int(*index));
    lastHail_[h.key] = h.text;
    if (h.command && h.command->picker) {
        tile_.flash("/" + h.command->name + " OPENS IN THE TERMINAL \u2197");
        if (tile_.onReveal) tile_.onReveal(pid);
    }
}

void HailLine::hailEscape() {
    const Date now = wallNow();
    switch (HailWindows::escape(!held.empty(), hailText().empty(), tile_.validCurrent(), escArmedUntil_, now)) {
        case HailWindows::Escape::takeBack: {
            // The last entry is the newest. With A and then B held, the first Esc brings back B
            // while A's timer runs on.
            Held h = held.back();
            held.pop_back();
            RunLoop::main().cancel(h.timer);
            setHailText(h.text);
            tile_.flash("NOT SENT \u00B7 BACK IN HAIL");
            Log::info("link: a HAIL to " + h.name + " was taken back before it went");
            return;
        }
        case HailWindows::Escape::clear:
            // One slot shared by all tabs: a second clear replaces the first.
            clearedHail_ = hailText();
            setHailText("");
            tile_.flash("CLEARED \u00B7 \u2191 BRINGS IT BACK");
            return;
        case HailWindows::Escape::interrupt:
            // Disarmed before the interrupt, so another Esc has to arm again. The index below
            // relies on validCurrent having been passed to escape.
            escArmedUntil_.reset();
            tile_.interrupt(tile_.sessions[size_t(tile_.current)]);
            return;
        case HailWindows::Escape::arm:
            escArmedUntil_ = HailWindows::after(now, HailWindows::kEscSeconds);
            tile_.flash("ESC AGAIN TO INTERRUPT " + UnicodeText::upper(tile_.sessions[size_t(tile_.current)].name));
            return;
        case HailWindows::Escape::nothing: return;
    }
}

// Cleared text comes before the current tab's last sent prompt. It is used up here, so the next
// recall reaches the sent one, which stays stored and can be recalled again.
bool HailLine::recallHail() {
    auto* tab = tile_.currentTab();
    if (!tab) return false;
    std::optional<std::string> text = clearedHail_;
    if (!text)
        if (auto it = lastHail_.find(tile_.pillKey(*tab)); it != lastHail_.end()) text = it->second;
    if (!text) return false;
    clearedHail_.reset();
    setHailText(*text);
    return true;
}

void HailLine::fitHail() {
    const auto prepared = HailText::prepare(hailText());
    const auto badge = prepared.badge();
    // Read before the badge is updated, so a change in its visibility can force a new layout
    // below.
    const bool wasHidden = tile_.hailBadge->isHidden();
    if (badge) {
        tile_.hailBadge->setStringValue(badge->text);
        tile_.hailBadge->font = Theme::display(11);
        tile_.hailBadge->textColor = badge->warn ? Color::rgb(1.0, 0.72, 0.25) : toColor(Theme::palette().text).withAlpha(0.6);
    }
    tile_.hailBadge->setHidden(!badge);
    const double lineHeight = 17;
    // Wrapping is measured 20 points narrower than the frame: 320 gives 300. A frame under 21
    // points is held at 1, so the width never reaches zero or less.
    const double width = std::max(1.0, tile_.hailField->frame().width() - 20);
    double textHeight = lineHeight;
    if (!hailText().empty()) {
        TextLayout::Options options;
        options.width = width;
        options.wraps = true;
        textHeight = TextLayout(AttributedString(hailText(), TextAttributes(Font::system(14))), options).size().height;
    }
    const double height = TileLayout::fieldHeight(textHeight, lineHeight);
    // Differences of half a point or less are ignored, which spares a full layout on edits that do
    // not change the height.
    if (std::abs(height - hailH) > 0.5 || wasHidden != tile_.hailBadge->isHidden()) {
        hailH = height;
        layoutHail();
        tile_.layoutStream(!tile_.live->isHidden());
    }
}

// Gathers sizes and visibility, lets TileLayout::hail compute the rectangles and applies them. The
// tray's and strip's hidden states are inputs, so showing or hiding either needs another call
// here.
void HailLine::layoutHail() {
    const CGRect b = tile_.card->bounds();
    TileLayout::HailInputs in;
    in.W = b.width();
    in.H = b.height();
    in.drawer = TileLayout::drawerAllowance(tile_.filesOpen, tile_.filesWidth);
    in.hailH = hailH;
    in.dash = Theme::palette().family == ThemeFamily::dash;
    in.hostTextWidth = AttributedString(tile_.hostLabel->stringValue(), TextAttributes(Theme::display(12))).size().width;
    in.trayShown = !tile_.reviewTray->isHidden();
    in.clipShown = !tile_.clipStrip->isHidden();
    const auto r = TileLayout::hail(in);
    auto cg = [](const Rect& x) { return CGRect(x.x, x.y, x.w, x.h); };
    tile_.hailPill->setFrame(cg(r.pill));
    tile_.hailLabel->setFrame(cg(r.label));
    tile_.hailField->setFrame(cg(r.field));
    if (tile_.talk_) tile_.talk_->pill().setFrame(cg(r.mic));
    tile_.hostLabel->setHidden(!r.hostShown);
    tile_.hostLabel->setFrame(cg(r.host));
    tile_.reviewTray->setFrame(cg(r.tray));
    tile_.clipStrip->setFrame(cg(r.clip));
    tile_.hailBadge->setFrame(cg(r.badge));
    // The menu is placed last, after the field and pill have their new frames.
    if (!tile_.slashMenu->isHidden()) tile_.slashLine().placeSlashMenu();
}

}  // namespace vorn
