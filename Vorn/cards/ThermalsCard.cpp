// The thermals card: the processor die, the system-on-chip and every fan, read as it opens.
#include <cmath>

#include "Vorn/cards/ThermalsCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Closes the card when it is the one showing. Otherwise it closes whichever card is open, takes
// one reading and builds the rows from it, with the height set by the number of fans. Nothing here
// updates the card afterwards, so new figures need it to be opened again.
void ThermalsCard::toggle(const Rect& near) {
    if (cards_.showing() == "thermal") {
        cards_.close();
        return;
    }
    cards_.close();
    const InfoCards::Thermal reading = cards_.thermals ? cards_.thermals() : InfoCards::Thermal();
    const double W = 250, H = CardRules::thermalsHeight(reading.fans.size());
    auto view = cards_.card(W, H, "Thermal \u00b7 Systems");
    using K = CardTint::Kind;
    double y = H - 62;
    // Adds one name and value pair, then moves y down by 26. y is captured by reference, so the
    // order of the calls is the order on the card: H - 62, H - 88, H - 114.
    auto row = [&](const std::string& name, const std::string& value, CardTint tint) {
        view->addSubview(InfoCards::label(name, Theme::display(12), CardTint::of(K::text, 0.6), CGRect(14, y, 96, 16)));
        view->addSubview(InfoCards::label(value, Theme::display(14), tint, CGRect(112, y - 1, 124, 18), TextAlignment::right));
        y -= 26;
    };
    // A sensor without a reading shows a dash, not a zero.
    auto degrees = [](const std::optional<double>& c) {
        return c ? std::to_string(AIUsage::roundHalfAway(*c)) + "\u00b0" : std::string("\u2014");
    };
    row("CPU DIE", degrees(reading.cpu), CardTint::of(K::primary));
    row("SOC", degrees(reading.soc), CardTint::accentAt(0));
    if (reading.fans.empty()) row("FANS", "\u2014", CardTint::of(K::text, 0.5));
    for (const auto& fan : reading.fans) {
        // Below 10 a fan counts as stopped: 9.9 shows OFF, while 1234.9 shows 1234 RPM because the
        // fraction is cut, not rounded. The integer cast keeps to_string from printing decimals.
        if (fan.rpm < 10) row(UnicodeText::upper(fan.label), "OFF", CardTint::accentAt(1));
        else row(UnicodeText::upper(fan.label), std::to_string((long long)std::trunc(fan.rpm)) + " RPM", CardTint::accentAt(3));
    }
    cards_.show(view, "thermal", near, false);
}

}  // namespace vorn
