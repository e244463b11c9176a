/*
 * Holds the palette in force, derives colours from it and keeps the choice in the user defaults.
 * The slot in current() is filled on first use; absorb(), next() and setFamily() change it through
 * setPalette(), which stores, checks and announces the choice. The colour functions go through
 * palette() at each call, so their results follow a switch at once.
 */
#include "Vorn/theme/Theme.h"

#include <optional>

#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/theme/ContrastAuditLog.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/theme/DASHStyle.h"
#include "VornCore/theme/Ink.h"

namespace vorn {

namespace {
std::optional<Palette>& current() {
    static std::optional<Palette> slot;
    return slot;
}

Palette initialPalette() {
    // A stored name that no palette answers to falls through to Coral, so Coral must remain known
    // to Palette::find().
    if (auto stored = UserDefaults::standard().string("theme"))
        if (auto found = Palette::find(*stored)) return *found;
    return *Palette::find("Coral");
}

std::string lastKey(ThemeFamily family) { return "theme.last." + std::string(rawValue(family)); }
}  // namespace

const Palette& Theme::palette() {
    auto& slot = current();
    if (!slot) slot = initialPalette();
    return *slot;
}

void Theme::setPalette(const Palette& p) {
    // Taken before the slot is overwritten, as the comparison below needs the outgoing name.
    std::string oldName = palette().qualifiedName();
    current() = p;
    std::string newName = p.qualifiedName();
    UserDefaults::standard().setString("theme", newName);
    ContrastAudit::logFindings(p);
    if (oldName != newName) NotificationCenter::defaultCenter().post(paletteDidChange);
}

void Theme::absorb(const VornConfig& config) {
    if (auto found = Palette::find(config.themeName)) setPalette(*found);
    gapsInner = config.gapsInner;
    gapsOuter = config.gapsOuter;
    sideRailWidth = config.sideRailWidth;
    barHeight = config.barHeight;
    plain = config.plain;
    cassette = config.cassette;
}

void Theme::next() {
    auto list = Palette::inFamily(palette().family);
    if (list.empty()) return;
    size_t nextIndex = 1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == palette().name) {
            nextIndex = i + 1;
            break;
        }
    }
    // On the last of four, nextIndex is 4, and 4 % 4 wraps to 0.
    setPalette(list[nextIndex % list.size()]);
}

void Theme::setFamily(ThemeFamily family) {
    const Palette now = palette();
    if (family == now.family) return;
    auto& defaults = UserDefaults::standard();
    std::optional<Palette> remembered;
    if (auto stored = defaults.string(lastKey(family))) remembered = Palette::find(*stored);
    defaults.setString(lastKey(now.family), now.qualifiedName());
    // The family check covers a stored name that belongs to another family; then the family's
    // first palette is taken.
    if (remembered && remembered->family == family) {
        setPalette(*remembered);
        return;
    }
    auto members = Palette::inFamily(family);
    if (!members.empty()) setPalette(members.front());
}

std::vector<SRGBColour> Theme::accents() {
    const auto& p = palette();
    if (alertActive)
        return {p.alert, SRGBColour::bytes(255, 138, 128), p.alert.withAlpha(0.7), SRGBColour::bytes(255, 180, 168)};
    return p.accents;
}

SRGBColour Theme::accent(int n) {
    auto list = accents();
    if (list.empty()) return palette().text;
    auto count = static_cast<long>(list.size());
    // C++'s % keeps the sign, hence the added count: for n = -1 and four accents, -1 + 4 = 3, the
    // last one.
    long index = ((static_cast<long>(n) % count) + count) % count;
    return list[static_cast<size_t>(index)];
}

SRGBColour Theme::ink(const SRGBColour& fill) {
    const auto& p = palette();
    if (p.family == ThemeFamily::dash) return DASHStyle::amber;
    return Ink::on(p, fill);
}

SRGBColour Theme::link(const SRGBColour& fill) {
    const auto& p = palette();
    // The index counts in the palette's own list, so accents() would be wrong here during an
    // alert.
    if (auto index = Ink::linkAccent(p, fill)) return p.accents[*index];
    return ink(fill);
}

void Theme::resetForTesting() {
    current().reset();
    gapsInner = 9;
    gapsOuter = 18;
    sideRailWidth = 150;
    barHeight = 36;
    plain = false;
    cassette = false;
    alertActive = false;
    alertPulseStart = 0;
}

}  // namespace vorn
