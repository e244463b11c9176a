// The volumes card: every mounted volume with its kind, a fill meter, free space of total and the
// share used (or its format when free space is not reported). Built as it opens; no tick.
#include "Vorn/cards/VolumesCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Reads the volumes once and sizes the card by their count, then gives each volume a block of
// three lines: name and kind, meter, figures. Without a reader the list is empty and the card says
// so.
std::shared_ptr<View> VolumesCard::view(double W) {
    const auto volumes = cards_.readVolumes ? cards_.readVolumes() : std::vector<Metrics::Volume>();
    const double H = CardRules::volumesHeight(volumes.size());
    auto view = cards_.card(W, H, "Storage \u00b7 Volumes");
    using K = CardTint::Kind;
    const CardTint dim = CardTint::of(K::text, 0.55);
    if (volumes.empty()) {
        view->addSubview(InfoCards::label("NO VOLUMES", Theme::display(13), dim, CGRect(14, H - 52, W - 28, 18)));
        return view;
    }
    // y is the base of the name line and the block's other parts hang below it. Blocks are 56
    // apart, so two volumes start at H - 52 and H - 108; that step has to agree with
    // CardRules::volumesHeight.
    double y = H - 52;
    for (const auto& v : volumes) {
        const CardTint tint = CardRules::volumeTint(v);
        view->addSubview(InfoCards::label(UnicodeText::upper(v.name), Theme::display(14), CardTint::of(v.isBoot ? K::primary : K::text),
                               CGRect(14, y, W - 130, 18)));
        view->addSubview(InfoCards::label((v.isBoot ? "BOOT \u00b7 " : "") + UnicodeText::upper(v.kind), Theme::display(10), dim,
                               CGRect(W - 130, y + 2, 116, 14), TextAlignment::right));
        // A free figure of zero or less takes the other branch, which shows the total without a
        // meter or a percentage, and the format only if there is one.
        if (v.free > 0) {
            const double u = CardRules::usedShare(v);
            view->addSubview(cards_.meter(u, tint, CGRect(14, y - 14, W - 28, 7)));
            view->addSubview(InfoCards::label(CardRules::size(v.free) + " FREE OF " + CardRules::size(v.total), Theme::display(11), dim,
                                   CGRect(14, y - 34, W - 90, 15)));
            // The share is a fraction, so 0.734 reads 73%. This label starts at W - 76, exactly
            // where the free space label ends.
            view->addSubview(InfoCards::label(std::to_string(AIUsage::roundHalfAway(u * 100)) + "%", Theme::display(12), tint,
                                   CGRect(W - 76, y - 35, 62, 16), TextAlignment::right));
        } else {
            view->addSubview(InfoCards::label(CardRules::size(v.total) + " \u00b7 FREE SPACE UNREPORTED", Theme::display(11), dim,
                                   CGRect(14, y - 34, W - 90, 15)));
            if (v.format)
                view->addSubview(InfoCards::label(UnicodeText::upper(*v.format), Theme::display(11), dim, CGRect(W - 96, y - 34, 82, 15),
                                       TextAlignment::right));
        }
        y -= 56;
    }
    return view;
}

}  // namespace vorn
