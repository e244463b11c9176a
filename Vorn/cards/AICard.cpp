// The AI limits card: every provider's windows with their amounts, shares or comparison with a
// typical five hours, a meter under each that has one, and the provider's note or the reason
// nothing could be read. It shows the snapshot of the moment it opens.
#include "Vorn/cards/AICard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"

namespace vorn {

void AICard::toggle(const Rect& near) {
    if (cards_.showing() == "ai") {
        cards_.close();
        return;
    }
    cards_.close();
    const AIUsage::Snapshot snapshot = cards_.ai ? cards_.ai() : AIUsage::Snapshot();
    const double W = 380, H = CardRules::aiCardHeight(snapshot);
    auto view = cards_.card(W, H, "AI \u00b7 Token use");
    using K = CardTint::Kind;
    double y = H - 58;
    if (snapshot.statuses.empty()) {
        view->addSubview(InfoCards::label("SCANNING\u2026", Theme::display(12), CardTint::of(K::text, 0.5), CGRect(14, y, 170, 16)));
        y -= 22;
    }
    const double now = cards_.wallNow();
    for (size_t i = 0; i < snapshot.statuses.size(); ++i) {
        const auto& status = snapshot.statuses[i];
        view->addSubview(InfoCards::label(std::string(AIUsage::label(status.provider)), Theme::display(13), CardTint::accentAt(int(i)),
                               CGRect(14, y, 170, 16)));
        y -= 22;
        if (status.detected) {
            for (const auto& window : status.windows) {
                const auto row = CardRules::aiRow(window, now);
                view->addSubview(InfoCards::label(row.name, InfoCards::mono(12), CardTint::of(K::text, row.active ? 0.85 : 0.6), CGRect(14, y, 170, 16)));
                view->addSubview(InfoCards::label(row.value, InfoCards::mono(12), row.tint, CGRect(186, y - 1, 180, 18), TextAlignment::right));
                y -= 22;
                // Only windows the height counts get a meter (a "%" window without a limit would draw
                // an empty track over the next row).
                const bool drawsMeter = (window.limit && *window.limit > 0) || (window.baseline && *window.baseline > 0);
                if (drawsMeter && row.meter) {
                    view->addSubview(cards_.meter(*row.meter, row.tint, CGRect(24, y + 12, 332, 5)));
                    y -= 11;
                }
            }
            if (status.note) {
                view->addSubview(InfoCards::label(*status.note, InfoCards::mono(10), CardTint::of(K::text, 0.42), CGRect(22, y - 12, 336, 28),
                                       TextAlignment::left, 2));
                y -= 30;
            }
        } else {
            view->addSubview(InfoCards::label(status.reason.value_or("unavailable"), InfoCards::mono(11), CardTint::of(K::text, 0.45),
                                   CGRect(22, y - 2, 336, 20), TextAlignment::left, 2));
            y -= 22;
        }
        y -= 8;
    }
    cards_.show(view, "ai", near, false);
}

}  // namespace vorn
