// The weather card: the current conditions and up to five days when the weather service has a
// forecast; otherwise the setup card, where a five-digit US ZIP code is typed and handed to the
// window manager.
#include "Platform/graphics/Layer.h"
#include "Platform/ui/TextField.h"
#include "Vorn/cards/WeatherCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
using K = CardTint::Kind;
// Rounds before converting, so 21.6 becomes "22" and no decimals are printed.
std::string whole(double v) { return std::to_string(AIUsage::roundHalfAway(v)); }
}  // namespace

// Closes the card when it shows, and otherwise opens one of two views under the same name "wx".
// Because they share that name, a second call closes the setup just as it closes the forecast.
void WeatherCard::toggle(const Rect& near) {
    if (cards_.showing() == "wx") {
        cards_.close();
        return;
    }
    cards_.close();
    // A missing weather source and a source with nothing to give both end in the setup card.
    if (auto snapshot = cards_.weather ? cards_.weather() : std::nullopt) {
        cards_.show(weatherView(300, *snapshot), "wx", near, false);
        return;
    }
    cards_.show(setupView(300), "wx", near, true);
}

// Lays the card out from the bottom up, in steps of 22 per day, so the current conditions rise
// with the number of days. With no days the loop is skipped and the conditions stand alone at the
// bottom.
std::shared_ptr<View> WeatherCard::weatherView(double W, const Weather::Snapshot& s) {
    const size_t n = std::min<size_t>(s.days.size(), 5);
    const double H = CardRules::weatherHeight(n), dn = double(n);
    auto view = cards_.card(W, H, s.place + " \u00b7 Weather");
    view->addSubview(InfoCards::label(UnicodeText::upper(Weather::glyph(s.code) + "  " + whole(s.temp) + s.unit), Theme::display(26),
                           CardTint::of(K::text), CGRect(14, 22 * dn + 30, 170, 34)));
    view->addSubview(InfoCards::label(UnicodeText::upper(Weather::word(s.code)), Theme::display(13), CardTint::accentAt(3),
                           CGRect(186, 22 * dn + 36, W - 196, 18)));
    for (size_t k = 0; k < n; ++k) {
        const auto& day = s.days[k];
        // The first day is on top and the last always lands on 20: five days give 108, 86, 64, 42
        // and 20, three give 64, 42 and 20.
        const double y = 22 * dn - 2 - 22 * double(k);
        view->addSubview(InfoCards::label(UnicodeText::upper(day.label), Theme::display(12), CardTint::of(K::text, 0.6), CGRect(14, y, 44, 16)));
        view->addSubview(InfoCards::label(Weather::glyph(day.code), InfoCards::mono(13), CardTint::of(K::text), CGRect(62, y, 26, 16)));
        view->addSubview(InfoCards::label(whole(day.hi) + "\u00b0 / " + whole(day.lo) + "\u00b0", InfoCards::mono(12), CardTint::of(K::text, 0.85),
                               CGRect(96, y, 90, 16)));
        view->addSubview(InfoCards::label("\u2602 " + std::to_string(day.precip) + "%", InfoCards::mono(12), CardTint::accentAt(2), CGRect(196, y, W - 206, 16)));
    }
    return view;
}

// Builds the ZIP field with its SAVE and CANCEL buttons. The field's own action and SAVE both end
// in saveZip(), which finds the field through zipField.
std::shared_ptr<View> WeatherCard::setupView(double W) {
    auto view = cards_.card(W, 118, "Weather \u00b7 Setup");
    view->addSubview(InfoCards::label(UnicodeText::upper("US ZIP \u00b7 Open-Meteo \u2014 free, no account"), Theme::display(11),
                           CardTint::of(K::text, 0.6), CGRect(14, 60, W - 28, 14)));
    auto field = std::make_shared<TextField>(CGRect(14, 24, 130, 26));
    field->identifier = "wx.zip";
    field->placeholderString = "94107";
    field->font = Font::monospacedDigitSystem(15, Font::Weight::medium);
    // The cards hold the field through zipField, so a strong pointer in its action would form a
    // cycle and neither would be freed.
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    field->action = [weak](Control&) {
        if (auto self = weak.lock()) self->weatherCard.saveZip();
    };
    zipField = field;
    view->addSubview(field);
    auto save = cards_.pillButton("SAVE", CardTint::of(K::alert), CGRect(152, 22, 74, 30), [](InfoCards& c, Control&) { c.weatherCard.saveZip(); });
    save->identifier = "wx.save";
    view->addSubview(save);
    auto cancel = cards_.pillButton("CANCEL", CardTint::of(K::alert, 0.75), CGRect(232, 22, 60, 30),
                             [](InfoCards& c, Control&) { c.cancelSetup(); });
    cancel->identifier = "wx.cancel";
    view->addSubview(cancel);
    return view;
}

// The text is copied out of the field and trimmed before anything is closed. A valid code closes
// the card first and is then handed on; an invalid one leaves the card open with the typed text in
// place, so it can be corrected.
void WeatherCard::saveZip() {
    const std::string text = CardRules::trimBlanks(zipField ? zipField->stringValue() : std::string());
    if (CardRules::validZip(text)) {
        cards_.close();
        if (cards_.onZipSaved) cards_.onZipSaved(text);
        return;
    }
    if (zipField) {
        // The border is drawn on the field's layer, so the layer has to be asked for first.
        zipField->setWantsLayer(true);
        zipField->layer()->borderWidth = 2;
        zipField->layer()->borderColor = InfoCards::color(CardTint::of(K::alert));
        zipField->setNeedsDisplay();
    }
}

}  // namespace vorn
