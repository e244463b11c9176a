// The detail of one drilled channel: web link, listeners, requests, claims that need eyes, recent
// envelopes.
#include "Vorn/tollo/TolloChannelBlock.h"

#include "Vorn/theme/Skin.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Two early returns come before the drawing proper: a channel absent from the directory gets one
// amber line, and one present but not known gets an alert line with its error 24 lower. Neither
// registers a click area or a list, so the code below may rely on a channel that was really read.
void TolloChannelBlock::draw(const std::string& name, const std::optional<Tollo::Channel>& c, double x, double y,
                             double w, double floor, bool wide) {
    const std::string upper = UnicodeText::upper(name);
    if (!c) {
        view_.text("#" + upper + " IS NOT IN THE DIRECTORY", CGRect(x, y, w, 20), 15, TolloView::amber(),
                   TextAlignment::left, false, false);
        return;
    }
    if (!c->known) {
        view_.text("#" + upper + " DID NOT ANSWER \u2014 UNKNOWN, NOT QUIET", CGRect(x, y, w, 20), 15,
                   TolloView::colour(Tollo::Role::alert), TextAlignment::left, false, false);
        view_.text(c->error.value_or("unreachable or truncated"), CGRect(x, y + 24, w, 16), 13,
                   TolloView::colour(Tollo::Role::text), TextAlignment::left, false, false);
        return;
    }
    const CGRect web(x + w - 150, y - 2, 150, 22);
    Skin::current().pill(view_, "OPEN IN WEB", web, TolloView::colour(Tollo::Role::accent1), false);
    // The click comes after this call has returned, so the closure holds its own copy of the name,
    // not the reference passed in.
    view_.hits.emplace_back(web, view_.weakly([name](TolloView& v) { v.openWeb(name); }));

    const Color label = TolloView::colour(Tollo::Role::accent3);
    view_.text("LISTENING", CGRect(x, y, 90, 14), 11, label, TextAlignment::left, false, false);
    const auto [listeners, anyHeld] = Tollo::listenerLine(*c);
    // The width leaves room for the label and the web link: with w = 600 the text ends at x + 440
    // and the link starts at x + 450.
    view_.text(listeners, CGRect(x + 90, y - 1, w - 250, 16), 13,
               anyHeld ? TolloView::colour(Tollo::Role::text) : TolloView::amber(), TextAlignment::left, false, false);
    double top = y + 22;
    // At most three requests take a row, but the claims after them have no such cap. Two requests
    // and one claim bring top to y + 82, so the envelope list starts at y + 88.
    for (size_t i = 0; i < c->requests.size() && i < 3; ++i) {
        view_.text("REQUEST", CGRect(x, top, 90, 14), 11, label, TextAlignment::left, false, false);
        view_.text(Tollo::requestLine(c->requests[i]), CGRect(x + 90, top - 1, w - 96, 16), 13,
                   TolloView::colour(Tollo::Role::text), TextAlignment::left, false, false);
        top += 20;
    }
    for (const auto& claim : Tollo::eyeClaims(*c)) {
        view_.text(UnicodeText::upper(claim.state), CGRect(x, top, 90, 14), 11, TolloView::amber(), TextAlignment::left,
                   false, false);
        view_.text(Tollo::claimLine(claim), CGRect(x + 90, top - 1, w - 96, 16), 13, TolloView::amber(),
                   TextAlignment::left, false, false);
        top += 20;
    }
    // A detail held for another channel doesn't count as arrived. Until this one's own is there,
    // an empty list says it is still being read.
    const bool arrived = view_.detail && view_.detail->name == name;
    view_.list("drill", Tollo::envelopeColumns(wide), Tollo::envelopeRows(name, *c, wide),
               arrived ? "NO ENVELOPES" : "READING #" + upper + "\u2026", x, top + 6, w, floor);
}

}  // namespace vorn
