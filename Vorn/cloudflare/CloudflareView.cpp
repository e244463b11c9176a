// The dashboard view's state, its frame (header, the no-link and scanning states) and the actions its
// blocks share.
#include "Vorn/cloudflare/CloudflareView.h"

#include <algorithm>
#include <cmath>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/VornVersion.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr const char* kSectionDefault = "cloudflare.section";
}

// Both drawing helpers are handed a reference to this view, so they are members that live and end
// with it. A stored section name that sectionFromRaw does not know leaves the default, zones, in
// place.
CloudflareView::CloudflareView(CGRect frame)
    : ConsolePanelView(frame, 0.35), origins{kCloudflareDash, kCloudflareZeroTrust}, readouts_(*this), meters_(*this) {
    if (auto stored = UserDefaults::standard().string(kSectionDefault))
        if (auto section = Cloudflare::sectionFromRaw(*stored)) section_ = *section;
}

// Reads the theme on every call, so a rebuild picks up the palette and alert state of that moment;
// bandOrAlert is the role that changes with the alert. The return after the switch covers a value
// outside the listed roles.
Color CloudflareView::colour(Cloudflare::Role role) {
    using Cloudflare::Role;
    const Palette& p = Theme::palette();
    switch (role) {
        case Role::text: return toColor(p.text);
        case Role::dim: return toColor(p.text).withAlpha(0.55);
        case Role::primary: return toColor(p.primary);
        case Role::amber: return amber();
        case Role::greyBlue: return Color::rgb255(139, 147, 168);
        case Role::accent0: return toColor(Theme::accent(0));
        case Role::accent1: return toColor(Theme::accent(1));
        case Role::accent3: return toColor(Theme::accent(3));
        case Role::bandOrAlert: return toColor(Theme::alertActive ? p.alert : p.band);
        case Role::alert: return toColor(p.alert);
    }
    return toColor(p.text);
}

// The flag is set before the rebuild because the header reads it to choose its status text.
void CloudflareView::setScanning(bool on) {
    if (scanning_ == on) return;
    scanning_ = on;
    rebuild();
}

void CloudflareView::setSection(Section section) {
    UserDefaults::standard().setString(kSectionDefault, std::string(Cloudflare::rawValue(section)));
    if (section == section_) return;
    section_ = section;
    rebuild();
}

// The address moves into the action, which therefore does not depend on the row it came from.
// Without an address the region still gets an action, one that does nothing.
DOVARConsoleView::Action CloudflareView::opening(std::optional<std::string> url) {
    return weakly([url = std::move(url)](CloudflareView&) {
        if (url) URLOpener::open(*url);
    });
}

// The handler is looked up at the click, so onRefresh may be set or replaced after the view was
// drawn.
DOVARConsoleView::Action CloudflareView::refreshing() {
    return weakly([](CloudflareView& v) {
        if (v.onRefresh) v.onRefresh();
    });
}

// The link is built at the click from the origins and the snapshot's account at that time; when
// dashURL yields none, nothing opens.
DOVARConsoleView::Action CloudflareView::openingDashboard() {
    return weakly([](CloudflareView& v) {
        if (auto url = Cloudflare::dashURL(v.origins, v.accountId())) URLOpener::open(*url);
    });
}

std::string CloudflareView::accountId() const {
    return snapshot && snapshot->account ? snapshot->account->id : std::string();
}

// The header is drawn in every state. A snapshot alone is not enough for the dashboard: one that
// carries a no-link reason goes to unlinked(), as does a missing one. A width of 999 gets the
// narrow layout, 1000 the wide one.
void CloudflareView::drawPanel(double W, double H) {
    header(W);
    const Cloudflare::Snapshot* s = snapshot.get();
    if (s && !Cloudflare::noLinkReason(*s)) {
        if (W < 1000) narrow(*s, W, H);
        else wide(*s, W, H);
    } else {
        unlinked(W, H);
    }
}

void CloudflareView::header(double W) {
    const std::string title = "CLOUDFLARE \u00b7 SUBSPACE RELAY";
    const double tw = measured(title, std::round(18 * k())) + 10;
    text(title, CGRect(W - 22 - tw, 14, tw, 24), 18, cOrange(), TextAlignment::right, false, false);
    // The bar fills what the title leaves, with 20 between them: at W = 1400 and tw = 300 the
    // title starts at 1078 and the bar runs from 22 to 1058. The minimum of 60 keeps the width
    // positive in a narrow window.
    const double B = std::max(W - 22 - tw - 42, 60.0);
    box(CGRect(22, 17, B, 18), cLav(), 9);
    hits.emplace_back(CGRect(22, 17, B, 18), openingDashboard());
    const Cloudflare::Snapshot* s = snapshot.get();
    // A running read takes precedence over the time of the last one, so an older snapshot shows as
    // scanning until the flag drops.
    const std::string status = scanning_ ? "SCANNING\u2026" : !s ? "STANDING BY" : "SYNC " + timeOfDay(s->fetchedAt);
    const std::string account = s && s->account ? s->account->name : "CLOUDFLARE ACCOUNT";
    text(account + "  \u00b7  " + status, CGRect(34, 18, B - 24, 16), 11, toColor(Theme::ink(toSRGB(cLav()))),
         TextAlignment::right, false, false);
}

void CloudflareView::unlinked(double W, double H) {
    const double footTop = H - 62;
    rail(14, 42, footTop, W - 28, cLav(), {{"RELAY", Tone{cOrange(), std::nullopt}}, {"STATUS", Tone{amber(), std::nullopt}}},
         cLav(), true, 60);
    const double T = W - 172;
    const Cloudflare::Snapshot* s = snapshot.get();
    // Without a snapshot there is no reason or advice to show, so this state ends after its one
    // line and has no refresh pill.
    if (!s) {
        auto line = text("SCANNING SUBSPACE\u2026", CGRect(38, 82, T, 22), 17, colour(Cloudflare::Role::primary),
                         TextAlignment::left, false, false);
        pulse(*line, 0.35f, 1.6);
        return;
    }
    // drawPanel() comes here with a snapshot only when it has a reason, so the empty text is just
    // a fallback.
    text("NO SUBSPACE LINK \u2014 " + Cloudflare::noLinkReason(*s).value_or(""), CGRect(38, 82, T, 22), 17, amber(),
         TextAlignment::left, false, false);
    const auto advice = Cloudflare::noLinkAdvice(*s, CloudflareAPIClient::keychainCommand());
    text(advice.instruction, CGRect(38, 118, T, 18), 13, colour(Cloudflare::Role::text), TextAlignment::left, false, false);
    text(advice.command, CGRect(38, 142, T, 20), 14, colour(Cloudflare::Role::primary), TextAlignment::left, true, false);
    text(advice.note, CGRect(38, 168, T, 16), 11, colour(Cloudflare::Role::text).withAlpha(0.6), TextAlignment::left,
         false, false);
    pill("REFRESH", CGRect(38, 202, 180, 26), cOrange(), false, refreshing());
}

// The blocks follow the order of Cloudflare::allSections, and sectionHits() relies on that order
// to tell which section a block stands for. The selected section gives up its role colour for a
// mix of the text and primary colours.
std::vector<std::pair<std::string, DOVARConsoleView::Tone>> CloudflareView::sectionBlocks() const {
    const Color selected = colour(Cloudflare::Role::text).blendedOr(0.25, colour(Cloudflare::Role::primary));
    std::vector<std::pair<std::string, Tone>> blocks;
    for (Section section : Cloudflare::allSections) {
        const Color c = section == section_ ? selected : colour(Cloudflare::blockRole(section, snapshot.get()));
        blocks.emplace_back(std::string(Cloudflare::rawValue(section)), Tone{c, std::nullopt});
    }
    return blocks;
}

// Takes the rectangles in the order sectionBlocks() lists the sections and stops at the shorter of
// the two lists. Each action holds its own section by value, so it does not depend on the loop or
// on the section selected later.
void CloudflareView::sectionHits(const std::vector<CGRect>& blocks) {
    for (std::size_t i = 0; i < blocks.size() && i < std::size(Cloudflare::allSections); ++i)
        hits.emplace_back(blocks[i], weakly([section = Cloudflare::allSections[i]](CloudflareView& v) {
                              v.setSection(section);
                          }));
}

}  // namespace vorn
