// The dashboard view's state, its frame (header, the no-link and scanning states), the actions its
// blocks share and its input: the hover highlight over click regions, and clicks.
#include "Vorn/cloudflare/CloudflareView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "Vorn/theme/DrawnLayers.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/Transition.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/VornVersion.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
constexpr const char* kSectionDefault = "cloudflare.section";
}

CloudflareView::CloudflareView(CGRect frame) : DOVARConsoleView(frame), origins{kCloudflareDash, kCloudflareZeroTrust} {
    glow.layer()->opacity = 0;
    glow.layer()->zPosition = 90;
    glow.layer()->masksToBounds = false;
    glow.restyle();
    if (auto stored = UserDefaults::standard().string(kSectionDefault))
        if (auto section = Cloudflare::sectionFromRaw(*stored)) section_ = *section;
    layer()->backgroundColor = Color::black();
    layer()->cornerRadius = 12;
    layer()->masksToBounds = true;
}

Color CloudflareView::amber() { return Color::rgb(1.0, 176.0 / 255.0, 0.0, 1.0); }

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

std::string CloudflareView::timeOfDay(double seconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[8];
    std::strftime(out, sizeof out, "%H:%M", &tm);
    return out;
}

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

void CloudflareView::layout() {
    DOVARConsoleView::layout();
    const CGSize size = bounds().size;
    if (size == laidFor) return;
    laidFor = size;
    rebuild();
}

DOVARConsoleView::Action CloudflareView::weakly(std::function<void(CloudflareView&)> action) {
    std::weak_ptr<View> weak = weak_from_this();
    return [weak, action = std::move(action)] {
        if (auto view = std::static_pointer_cast<CloudflareView>(weak.lock())) action(*view);
    };
}

DOVARConsoleView::Action CloudflareView::opening(std::optional<std::string> url) {
    return weakly([url = std::move(url)](CloudflareView&) {
        if (url) URLOpener::open(*url);
    });
}

DOVARConsoleView::Action CloudflareView::refreshing() {
    return weakly([](CloudflareView& v) {
        if (v.onRefresh) v.onRefresh();
    });
}

DOVARConsoleView::Action CloudflareView::openingDashboard() {
    return weakly([](CloudflareView& v) {
        if (auto url = Cloudflare::dashURL(v.origins, v.accountId())) URLOpener::open(*url);
    });
}

std::string CloudflareView::accountId() const {
    return snapshot && snapshot->account ? snapshot->account->id : std::string();
}

double CloudflareView::measured(const std::string& text, double size) const {
    if (measure) return measure(text, size);
    return AttributedString(UnicodeText::upper(text), TextAttributes(Theme::display(size), std::nullopt, 0.08 * size))
        .width();
}

double CloudflareView::clockNow() const {
    if (now) return now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void CloudflareView::clearLayers() {
    removeDrawnLayers(*this);
    hits.clear();
    squares.clear();
}

void CloudflareView::rebuild() {
    ++rebuilds_;
    if (!reduceMotion() && !layer()->sublayers().empty()) {
        auto fade = Transition::make(Transition::Type::fade);
        fade->duration = 0.35;
        layer()->addAnimation(fade, "refresh");
    }
    clearLayers();
    const double W = bounds().width(), H = bounds().height();
    if (W > 400 && H > 300) {
        Transaction::begin();
        Transaction::setDisableActions(true);
        header(W);
        const Cloudflare::Snapshot* s = snapshot.get();
        if (s && !Cloudflare::noLinkReason(*s)) {
            if (W < 1000) narrow(*s, W, H);
            else wide(*s, W, H);
        } else {
            unlinked(W, H);
        }
        Transaction::commit();
    }
    if (glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
}

void CloudflareView::header(double W) {
    const std::string title = "CLOUDFLARE \u00b7 SUBSPACE RELAY";
    const double tw = measured(title, std::round(18 * k())) + 10;
    text(title, CGRect(W - 22 - tw, 14, tw, 24), 18, cOrange(), TextAlignment::right, false, false);
    const double B = std::max(W - 22 - tw - 42, 60.0);
    box(CGRect(22, 17, B, 18), cLav(), 9);
    hits.emplace_back(CGRect(22, 17, B, 18), openingDashboard());
    const Cloudflare::Snapshot* s = snapshot.get();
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
    if (!s) {
        auto line = text("SCANNING SUBSPACE\u2026", CGRect(38, 82, T, 22), 17, colour(Cloudflare::Role::primary),
                         TextAlignment::left, false, false);
        pulse(*line, 0.35f, 1.6);
        return;
    }
    text("NO SUBSPACE LINK \u2014 " + Cloudflare::noLinkReason(*s).value_or(""), CGRect(38, 82, T, 22), 17, amber(),
         TextAlignment::left, false, false);
    const auto advice = Cloudflare::noLinkAdvice(*s, CloudflareAPIClient::keychainCommand());
    text(advice.instruction, CGRect(38, 118, T, 18), 13, colour(Cloudflare::Role::text), TextAlignment::left, false, false);
    text(advice.command, CGRect(38, 142, T, 20), 14, colour(Cloudflare::Role::primary), TextAlignment::left, true, false);
    text(advice.note, CGRect(38, 168, T, 16), 11, colour(Cloudflare::Role::text).withAlpha(0.6), TextAlignment::left,
         false, false);
    pill("REFRESH", CGRect(38, 202, 180, 26), cOrange(), false, refreshing());
}

std::vector<std::pair<std::string, DOVARConsoleView::Tone>> CloudflareView::sectionBlocks() const {
    const Color selected = colour(Cloudflare::Role::text).blendedOr(0.25, colour(Cloudflare::Role::primary));
    std::vector<std::pair<std::string, Tone>> blocks;
    for (Section section : Cloudflare::allSections) {
        const Color c = section == section_ ? selected : colour(Cloudflare::blockRole(section, snapshot.get()));
        blocks.emplace_back(std::string(Cloudflare::rawValue(section)), Tone{c, std::nullopt});
    }
    return blocks;
}

void CloudflareView::sectionHits(const std::vector<CGRect>& blocks) {
    for (std::size_t i = 0; i < blocks.size() && i < std::size(Cloudflare::allSections); ++i)
        hits.emplace_back(blocks[i], weakly([section = Cloudflare::allSections[i]](CloudflareView& v) {
                              v.setSection(section);
                          }));
}

// ---- Input

std::optional<HoverTarget> CloudflareView::hoverTarget(CGPoint point) {
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(point)) continue;
        const std::string key = std::to_string(int64_t(std::trunc(rect.minX()))) + "," +
                                std::to_string(int64_t(std::trunc(rect.minY())));
        return HoverTarget{rect, hoverRadius(rect), key};
    }
    return std::nullopt;
}

void CloudflareView::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
}

void CloudflareView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(p)) continue;
        glow.press();
        // The action may rebuild the view and with it `hits`: run a copy.
        Action run = action;
        if (run) run();
        return;
    }
    DOVARConsoleView::mouseDown(e);
}

}  // namespace vorn
