// The Wi-Fi card: the link as a headline, a signal meter and the table of readouts, built from a
// fresh reading; signal, noise, ratio, link rate and throughput follow every metrics sample.
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/cards/WiFiCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using K = CardTint::Kind;

// Shared by view() and tick(), so a refreshed value keeps the font and capitals it was built with.
AttributedString valueText(const std::string& text, CardTint tint) {
    return AttributedString(UnicodeText::upper(text), TextAttributes(Theme::display(13), InfoCards::color(tint)));
}

}  // namespace

// Takes one reading and one pair of traffic figures, and lets CardRules turn them into labelled
// rows. Each value label is filed in wifiFields under its row's label, which is how tick() finds
// it again.
std::shared_ptr<View> WiFiCard::view(double W) {
    const Metrics::WiFiInfo info = cards_.readWiFi ? cards_.readWiFi() : Metrics::WiFiInfo();
    wifiFields.clear();
    const auto [rx, tx] = cards_.net ? cards_.net() : std::pair<double, double>{0, 0};
    const auto rows = CardRules::wifiRows(info, rx, tx);
    const double H = CardRules::wifiHeight(info);
    auto view = cards_.card(W, H, "Wi-Fi \u00b7 Link");
    view->addSubview(InfoCards::label(UnicodeText::upper(CardRules::wifiHeadline(info)), Theme::display(17),
                           info.ssid ? CardTint::of(K::primary) : CardTint::accentAt(0), CGRect(14, H - 56, W - 28, 22)));
    double y = H - 84;
    // The meter needs a link and a signal reading. When it is there the rows start 22 lower, at H
    // - 106 instead of H - 84.
    if (info.associated && info.rssi) {
        wifiMeter = cards_.meter(CardRules::signalFraction(*info.rssi), CardRules::signalTint(*info.rssi), CGRect(14, H - 80, W - 28, 8));
        wifiMeter->identifier = "wifi.meter";
        view->addSubview(wifiMeter);
        y -= 22;
    }
    for (const auto& row : rows) {
        view->addSubview(InfoCards::label(row.label, Theme::display(12), CardTint::of(K::text, 0.6), CGRect(14, y, 104, 16)));
        auto value = std::make_shared<CardLabel>(CGRect(120, y - 1, W - 134, 18));
        value->alignment = TextAlignment::right;
        value->setText(valueText(row.value, row.tint));
        view->addSubview(value);
        wifiFields[row.label] = value;
        y -= 24;
    }
    if (info.associated && !info.ssid)
        view->addSubview(InfoCards::label("NETWORK NAME WITHHELD BY MACOS", Theme::display(10), CardTint::of(K::text, 0.45),
                               CGRect(14, y + 20, W - 28, 14)));
    return view;
}

// Updates the texts of the rows already on the card and never adds or removes one. When the link
// is lost it returns early, so the last values stay until the card is built again.
void WiFiCard::tick() {
    if (cards_.showing() != "wifi" || wifiFields.empty()) return;
    const Metrics::WiFiInfo info = cards_.readWiFi ? cards_.readWiFi() : Metrics::WiFiInfo();
    if (!info.associated) return;
    const auto [rx, tx] = cards_.net ? cards_.net() : std::pair<double, double>{0, 0};
    // The same rows as the card's; a reading that is missing leaves its row as it was.
    for (const auto& row : CardRules::wifiRows(info, rx, tx)) {
        // Rows are recognised by their exact label, so renaming one in CardRules::wifiRows would
        // stop its updates without an error. The two traffic rows need no check because their
        // figures do not come from the Wi-Fi reading. A row not named here keeps the value it
        // opened with.
        const bool live = (row.label == "SIGNAL" && info.rssi) || (row.label == "NOISE" && info.noise) ||
                          (row.label == "SNR" && info.rssi && info.noise && *info.noise != 0) ||
                          (row.label == "LINK RATE" && info.txRate) || row.label == "DOWNLINK" || row.label == "UPLINK";
        auto field = wifiFields.find(row.label);
        // find() is used because indexing the map with a label that has no row would insert a null
        // pointer.
        if (live && field != wifiFields.end()) field->second->setText(valueText(row.value, row.tint));
    }
    if (!info.rssi || !wifiMeter) return;
    for (const auto& layer : wifiMeter->layer()->sublayers()) {
        // The fill is found by its layer name, so this string has to match the one the meter gives
        // it.
        if (layer->name != "meterfill") continue;
        const CGRect bounds = wifiMeter->bounds();
        Transaction::Scope still(true);
        // The fill is never narrower than it is high. On a meter 272 wide and 8 high, a fraction
        // of 0.5 gives 136, while 0.01 would give 2.72 and is raised to 8.
        layer->setFrame(CGRect(0, 0, std::max(CardRules::signalFraction(*info.rssi) * bounds.width(), bounds.height()), bounds.height()));
        layer->backgroundColor = InfoCards::color(CardRules::signalTint(*info.rssi));
        wifiMeter->setNeedsDisplay();
    }
}

}  // namespace vorn
