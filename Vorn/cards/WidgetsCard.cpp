// The bar widgets card: nine dip switches that hide or show the bar's widgets, the live switch of
// the Claude plan limits and a shortcut to the feedback card. The card only reports the choices; the
// window manager stores them and redraws the bar.
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/cards/CardGeometry.h"
#include "Vorn/cards/DipSwitch.h"
#include "Vorn/cards/WidgetsCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

using K = CardTint::Kind;

// One switch of the row. `key` is looked up in the set of hidden widgets and reported when the
// switch flips; `label` is only the text drawn under it, so it can change without touching stored
// choices.
struct SwitchSpec {
    const char* key;
    const char* label;
    CardTint tint;
};

// The order here is the order on the card. Switches are 30 wide and 42 apart from x = 46, so the
// ninth ends at 412 on a card 428 wide; a tenth would run from 424 to 454, past the edge.
const SwitchSpec kSwitches[] = {
    {"cpu", "CPU", CardTint::accentAt(3)},  {"mem", "MEM", CardTint::accentAt(2)},    {"wf", "WF", CardTint::accentAt(0)},
    {"ssd", "SSD", CardTint::accentAt(1)},  {"temp", "TEMP", CardTint::accentAt(3)},  {"ai", "AI", CardTint::accentAt(1)},
    {"weather", "WX", CardTint::accentAt(2)}, {"date", "DATE", CardTint::accentAt(0)}, {"time", "TIME", CardTint::of(K::primary)},
};

}  // namespace

// Creates the layers and sets what never changes: the slot's shape, the corner radii and the
// name's place. Everything that depends on `on` is left to render(). The slot takes the top of the
// frame and the name the bottom 14.
DipSwitch::DipSwitch(std::string key, std::string label, CardTint tint, bool on, CGRect frame)
    : View(frame), key(std::move(key)), tint(tint), label(std::move(label)), on(on) {
    setWantsLayer(true);
    // The parameter `key` has been moved from by now, so the member is named explicitly.
    identifier = "dip." + this->key;
    const double W = frame.width(), H = frame.height();
    slot = Layer::make();
    slot->setFrame(flipIn(CGRect(0, H - slotH, W, slotH), H));
    slot->cornerRadius = W / 2;
    slot->backgroundColor = InfoCards::color(CardTint::of(K::panel));
    slot->borderWidth = 1.5;
    knob = Layer::make();
    knob->cornerRadius = 4;
    grip = Layer::make();
    grip->cornerRadius = 1;
    name = std::make_shared<TextLayer>();
    // The name reaches 6 past the switch on both sides. At a width of 30 that makes 42, the
    // spacing of the switches, so neighbouring names meet without overlapping.
    name->setFrame(flipIn(CGRect(-6, 0, W + 12, 14), H));
    name->alignmentMode = TextAlignment::center;
    // Added from back to front: the knob lies over the slot and the grip over the knob.
    layer()->addSublayer(slot);
    layer()->addSublayer(knob);
    layer()->addSublayer(grip);
    layer()->addSublayer(name);
    // Places the knob and the grip and sets the name's text for the starting state, with no
    // animation.
    render(false);
}

// Brings every layer in line with `on`, inside one transaction so that the knob, grip and colours
// change together. A flip by hand runs for 0.18 seconds; the first drawing turns the animation
// off. A return added between begin() and commit() would leave the transaction open.
void DipSwitch::render(bool animated) {
    Transaction::begin();
    if (animated) Transaction::setAnimationDuration(0.18);
    else Transaction::setDisableActions(true);
    const double W = frame().width(), H = frame().height();
    const double slotTop = H, slotBottom = H - slotH;
    // y is measured upwards from the bottom, so "on" puts the knob at the top of the slot and
    // "off" at its bottom, each `inset` away from the edge. flipIn then converts the rectangle
    // using the height H.
    const double y = on ? slotTop - inset - knobH : slotBottom + inset;
    knob->setFrame(flipIn(CGRect(inset, y, W - 2 * inset, knobH), H));
    knob->backgroundColor = on ? InfoCards::color(tint) : InfoCards::color(CardTint::of(K::text, 0.25));
    grip->setFrame(flipIn(CGRect(9, y + 8, W - 18, 2), H));
    grip->backgroundColor = InfoCards::color(on ? CardTint::of(K::text) : CardTint::of(K::text, 0.2));
    // The lit border is the switch's own tint at 0.55 of its alpha, so a tint of alpha 1 gives a
    // border of 0.55.
    slot->borderColor = on ? InfoCards::color(CardTint{tint.kind, tint.accent, tint.alpha * 0.55})
                           : InfoCards::color(CardTint::of(K::text, 0.12));
    name->attributedString = AttributedString(label, TextAttributes(Theme::display(11),
                                                                    InfoCards::color(CardTint::of(K::text, on ? 1 : 0.35)), 1));
    Transaction::commit();
    setNeedsDisplay();
}

// The switch changes itself first and then reports the new state, so onFlip receives the value
// already drawn. With no handler set it still moves.
void DipSwitch::mouseDown(const Event&) {
    on = !on;
    render(true);
    if (onFlip) onFlip(key, on);
}

// Closes the card when it shows; otherwise it reads the hidden widgets and the live setting anew
// and builds the card from them. The set lists what is off, so a key missing from it, or a missing
// reader, starts the switch as on.
void WidgetsCard::toggle(const Rect& near) {
    if (cards_.showing() == "widgets") {
        cards_.close();
        return;
    }
    cards_.close();
    const std::set<std::string> off = cards_.widgetsOff ? cards_.widgetsOff() : std::set<std::string>();
    const double W = 428, H = 218;
    auto view = cards_.card(W, H, "Bar \u00b7 Widgets");
    view->addSubview(InfoCards::label("ON", Theme::display(10), CardTint::of(K::text, 0.4), CGRect(16, 152, 26, 12)));
    view->addSubview(InfoCards::label("OFF", Theme::display(10), CardTint::of(K::text, 0.4), CGRect(16, 124, 26, 12)));
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        const auto& spec = kSwitches[i];
        auto dip = std::make_shared<DipSwitch>(spec.key, spec.label, spec.tint, !off.count(spec.key), CGRect(46 + 42.0 * double(i), 100, 30, 72));
        // The handler holds the cards weakly, so a switch does not keep them alive, and a flip
        // after they are gone does nothing.
        dip->onFlip = [weak](const std::string& key, bool on) {
            auto self = weak.lock();
            if (self && self->onWidgetToggle) self->onWidgetToggle(key, on);
        };
        view->addSubview(dip);
    }
    const bool live = cards_.claudeLive ? cards_.claudeLive() : false;
    view->addSubview(InfoCards::label("AI PLAN LIMITS \u00b7 LIVE", Theme::display(10), CardTint::of(K::text, 0.55), CGRect(16, 62, 220, 14)));
    view->addSubview(InfoCards::label("Reuses the Claude CLI login you already have \u2014 nothing is minted.", InfoCards::mono(9),
                           CardTint::of(K::text, 0.35), CGRect(16, 46, 280, 14)));
    auto livePill = cards_.pillButton(live ? "ON" : "OFF", CardTint::of(live ? K::primary : K::panel), CGRect(308, 52, 104, 26),
                               [](InfoCards& cards, Control&) { cards.widgetsCard.toggleClaudeLive(); });
    livePill->identifier = "widgets.live";
    view->addSubview(livePill);
    view->addSubview(InfoCards::label("REPORT A BUG OR ASK FOR A FEATURE", Theme::display(10), CardTint::of(K::text, 0.4), CGRect(16, 18, 280, 14)));
    auto feedback = cards_.pillButton("FEEDBACK", CardTint::accentAt(1), CGRect(308, 12, 104, 26),
                               [](InfoCards& cards, Control&) { cards.widgetsCard.openFeedbackFromWidgets(); });
    feedback->identifier = "widgets.feedback";
    view->addSubview(feedback);
    cards_.show(view, "widgets", near, false);
}

// Asks for the opposite of the current setting, or for "on" when there is no reader. It then
// closes the card and opens it again, so that the pill's text and colour come from the setting as
// it is read at that point.
void WidgetsCard::toggleClaudeLive() {
    const bool next = cards_.claudeLive ? !cards_.claudeLive() : true;
    if (cards_.onClaudeLive) cards_.onClaudeLive(next);
    // The anchor is taken before close() so that the new card opens at the same place.
    const Rect anchor = cards_.lastAnchor();
    cards_.close();
    // The reopening waits for a later turn because this runs inside a click on a button of the
    // card being closed. The card must be closed by then: toggle() would otherwise close it
    // instead of opening it.
    cards_.afterMainTurn(0.05, [anchor](InfoCards& cards) { cards.widgetsCard.toggle(anchor); });
}

// Swaps this card for the feedback card at the same anchor, in the same order as
// toggleClaudeLive(): anchor, close, then open on a later turn, once the click has finished.
void WidgetsCard::openFeedbackFromWidgets() {
    const Rect anchor = cards_.lastAnchor();
    cards_.close();
    cards_.afterMainTurn(0.05, [anchor](InfoCards& cards) { cards.feedbackCard.toggle(anchor, std::nullopt); });
}

}  // namespace vorn
