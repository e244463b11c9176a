// The panel's state, its frame (header, section rail, hub status, status line) and the actions the
// blocks share: drilling into a channel, copying a line, opening the web console.
#include "Vorn/tollo/TolloView.h"

#include <algorithm>
#include <cmath>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/VornVersion.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr const char* kSectionDefault = "tollo.section";
}

// Both blocks are bound to this view for its whole life. A stored section name that is no longer
// known is ignored, and the member's default stays.
TolloView::TolloView(CGRect frame) : ConsolePanelView(frame, 0.25), needsBlock_(*this), channelBlock_(*this) {
    if (auto stored = UserDefaults::standard().string(kSectionDefault))
        if (auto section = sectionFromRaw(*stored)) section_ = *section;
}

// Looks the colour up in the current theme at each call, so a theme change shows with the next
// drawing; the returned colour itself does not follow it.
Color TolloView::colour(Tollo::Role role) {
    const Palette& p = Theme::palette();
    switch (role) {
        case Tollo::Role::text: return toColor(p.text);
        case Tollo::Role::dim: return toColor(p.text).withAlpha(0.55);
        case Tollo::Role::primary: return toColor(p.primary);
        case Tollo::Role::alert: return toColor(p.alert);
        case Tollo::Role::amber: return amber();
        case Tollo::Role::accent0: return toColor(Theme::accent(0));
        case Tollo::Role::accent1: return toColor(Theme::accent(1));
        case Tollo::Role::accent3: return toColor(Theme::accent(3));
        case Tollo::Role::band: return toColor(Theme::alertActive ? p.alert : p.band);
    }
    // Reached only for a value outside the roles listed above.
    return toColor(p.text);
}

std::string TolloView::webBase() {
    if (auto stored = UserDefaults::standard().string("tollo.web")) return *stored;
    return kTolloWeb;
}

void TolloView::setFailure(std::optional<Tollo::Failure> failure) {
    // An unchanged failure costs no redraw, which matters because each radar poll passes its
    // result here.
    if (failure == failure_) return;
    failure_ = std::move(failure);
    rebuild();
}

void TolloView::setScanning(bool on) {
    if (scanning_ == on) return;
    scanning_ = on;
    rebuild();
}

void TolloView::setSection(Section section) {
    // Stored before the comparison, so that the choice is remembered even when the section is
    // already on show. In that case the drill is kept too, and callers that want the plain section
    // must clear it themselves.
    UserDefaults::standard().setString(kSectionDefault, std::string(rawValue(section)));
    if (section == section_) return;
    section_ = section;
    drill.reset();
    rebuild();
}

void TolloView::openChannel(const std::string& name) {
    // Must come before `drill` is set: on a change of section setSection clears the drill, and the
    // new one would be lost.
    setSection(Section::channels);
    drill = name;
    detail.reset();
    // Offsets survive redraws, so this one goes back to the first row for the newly opened
    // channel.
    scroll.offsets["drill"] = 0;
    // Drawn before the poll is asked for, so the channel appears at once with what the radar
    // knows; the answer fills in `detail` later.
    rebuild();
    if (onDrill) onDrill(name);
}

void TolloView::copy(const std::string& text) {
    Pasteboard& board = Pasteboard::general();
    board.clearContents();
    board.setString(text);
    // Remembered so that the status line can take account of the last copied text at the next
    // drawing.
    copied = text;
    rebuild();
}

void TolloView::openWeb(const std::optional<std::string>& channel) {
    // Without a URL for this base and channel the click does nothing.
    if (auto url = Tollo::webURL(webBase(), channel)) URLOpener::open(*url);
}

// Turns a row's description into a click action with its own copies of channel and sequence
// number, because the rows are gone by the time of the click. The kind `none` gives null, which
// the list takes as not clickable.
DOVARConsoleView::Action TolloView::rowAction(const Tollo::RowAction& a) {
    switch (a.kind) {
        case Tollo::RowAction::Kind::none: return nullptr;
        case Tollo::RowAction::Kind::drill:
            return weakly([channel = a.channel](TolloView& v) { v.openChannel(channel); });
        case Tollo::RowAction::Kind::web:
            return weakly([channel = a.channel](TolloView& v) { v.openWeb(channel); });
        case Tollo::RowAction::Kind::envelope:
            return weakly([channel = a.channel, seq = a.seq](TolloView& v) {
                if (v.onEnvelope) v.onEnvelope(channel, seq);
            });
    }
    return nullptr;
}

void TolloView::clearLayers() {
    ConsolePanelView::clearLayers();
    // The region belongs to the drawing just removed. Left in place, the wheel could still scroll
    // a list that is no longer on the panel.
    scroll.clearRegion();
}

void TolloView::drawPanel(double, double) { frame(clockNow()); }

// Lays out the panel from top to bottom, each block returning the y where the next one starts.
// Header and rail are drawn in any case; the rest needs a snapshot.
void TolloView::frame(double now) {
    const double W = bounds().width(), H = bounds().height();
    // The content starts at x = 120 and keeps 18 points free on the right, and the lists end 68
    // above the bottom. A panel of 1400 by 820 gives cw = 1262 and F = 752.
    const double cw = W - 138, F = H - 68;
    const Tollo::Snapshot* s = snapshot.get();
    const bool stale = Tollo::panelStale(s, now);
    const std::string asOfTime = s ? timeOfDay(s->asOf) : "";

    // Title and header bar.
    const std::string title = "TOLLO \u00b7 FLEET COMMS";
    const double tw = measured(title, std::round(18 * k()));
    text(title, CGRect(W - tw - 32, 14, tw + 10, 24), 18, colour(Tollo::Role::accent3), TextAlignment::right, false,
         false);
    // The bar starts at 22 and ends 20 points before the title: for W = 1400 and a title of 300 it
    // is 1026 wide and stops at 1048, with the title at 1068. In a narrow window it keeps a width
    // of 60.
    const double bw = std::max(60.0, (W - tw - 32) - 42);
    const Color barFill = stale ? amber() : colour(Tollo::Role::accent1);
    box(CGRect(22, 17, bw, 18), barFill, 9);
    hits.emplace_back(CGRect(22, 17, bw, 18), weakly([](TolloView& v) { v.openWeb(std::nullopt); }));
    text(Tollo::headerText(s, scanning_, stale, asOfTime), CGRect(34, 18, bw - 24, 16), 11,
         toColor(Theme::ink(toSRGB(barFill))), TextAlignment::right, false, false);

    rail(s, W, H);
    // Everything below dereferences the snapshot, so before the first good poll the hub's state
    // takes the place of the body.
    if (!s) {
        hubBody(cw);
        return;
    }

    text("READ-ONLY \u00b7 LISTENING \u2260 ONLINE \u00b7 THE LIST IS THE DIRECTORY, NOT THE UNIVERSE \u00b7 " +
             std::to_string(s->channels.size()) + " CHANNELS \u00b7 SYNC " + asOfTime,
         CGRect(128, H - 28, W - 126, 14), 9, toColor(Theme::ink(Theme::accent(1))), TextAlignment::right, false,
         false);
    box(CGRect(120, 66, cw, 6), colour(Tollo::Role::accent3), 3);
    // Below a content width of 460 the four readouts fold into two rows, which pushes the later
    // blocks down by 50.
    const double y1 = readouts(*s, 120, 78, cw, cw >= 460);
    const double y2 = satellites(*s, 120, y1, cw);
    auto status = Tollo::statusLine(*s, failure_ ? &*failure_ : nullptr, stale, copied, asOfTime);
    // Without a status line the table moves up by 22 points into the freed space.
    if (!status) {
        table(*s, 120, y2 + 4, cw, F);
        return;
    }
    text(status->first, CGRect(120, y2, cw, 16), 13, colour(status->second), TextAlignment::left, false, false);
    table(*s, 120, y2 + 26, cw, F);
    // Drawn after the table so that it darkens the old data. It starts 2 points above the table
    // and ends 2 below F, leaving the status line readable.
    if (stale) box(CGRect(114, y2 + 24, cw + 10, F - (y2 + 22)), Color::black().withAlpha(0.5), 0);
}

void TolloView::rail(const Tollo::Snapshot* s, double W, double H) {
    const double R = H - 62;
    Skin& skin = Skin::current();
    const Color head = colour(Tollo::Role::accent1);
    addShape(skin.elbowPath(14, 42, 84, W - 28, 14, 60), head);
    struct Entry {
        std::string label;
        Color colour;
        std::optional<Section> section;
        std::string key;
    };
    std::vector<Entry> entries;
    double bh = 60, step = 64;
    if (s) {
        // The buttons share the height but stay between 28 and 60 points: a panel height of 820
        // would give 101 and is cut to 60, while 500 gives 48.
        bh = std::min(60.0, std::max(28.0, (H - 212) / 6));
        step = bh + 4;
        const Color selected = colour(Tollo::Role::text).blendedOr(0.25, colour(Tollo::Role::primary));
        for (Section section : Tollo::allSections) {
            std::string label = section == Section::needs ? "NEEDS \u00b7 " + s->attentionLabel()
                                                          : std::string(rawValue(section));
            entries.push_back({label, section == section_ ? selected : colour(Tollo::blockColour(section, *s)), section,
                               "R." + label});
        }
    } else {
        entries.push_back({"HUB", colour(Tollo::Role::accent3), std::nullopt, "R.HUB"});
        entries.push_back({"STATUS", amber(), std::nullopt, "R.STATUS"});
    }
    double y = 106;
    for (const auto& e : entries) {
        // Buttons that would reach into the lower elbow are left out, along with those after them,
        // so a very low panel does not show the whole rail.
        if (y + bh > R - 4) break;
        const CGRect rect(14, y, 84, bh);
        const Tone tone{e.colour, std::nullopt};
        skin.railBox(*this, rect, tone, e.key);
        skin.railLegend(*this, e.label, rect, tone, false);
        squares.push_back(rect);
        // HUB and STATUS carry no section and are therefore not clickable.
        if (e.section)
            hits.emplace_back(rect, weakly([section = *e.section](TolloView& v) {
                                  // setSection keeps the drill when its section is already shown,
                                  // so a click on the current section clears it here and draws
                                  // again.
                                  v.setSection(section);
                                  v.drill.reset();
                                  v.rebuild();
                              }));
        y += step;
    }
    // Fills the rail between the last button and the lower elbow. Six buttons at a height of 820
    // end with y = 490, which leaves 264; the lower limit of 0 prevents a negative height.
    skin.railBox(*this, CGRect(14, y, 84, std::max(0.0, R - y - 4)), Tone{head, std::nullopt}, "R.fill");
    addShape(skin.elbowBottomPath(14, R, 84, W - 28, 14, 48), head);
}

void TolloView::hubBody(double cw) {
    // No snapshot and no failure means that no poll has ended yet, so a pulsing line takes the
    // place of an error.
    if (!failure_) {
        auto hail = text("HAILING THE HUB\u2026", CGRect(120, 82, cw, 22), 17, colour(Tollo::Role::primary),
                         TextAlignment::left, false, false);
        pulse(*hail, 0.35f, 1.6);
        return;
    }
    text("NO LINK TO THE HUB \u2014 " + failure_->title, CGRect(120, 82, cw, 22), 17, amber(), TextAlignment::left, false,
         false);
    text(failure_->detail, CGRect(120, 114, cw, 18), 13, colour(Tollo::Role::text), TextAlignment::left, false, false);
    // Not every failure comes with a fix. COPY FIX sits to the right of REFRESH, which therefore
    // keeps its place either way.
    if (failure_->fix) {
        text(*failure_->fix, CGRect(120, 140, cw, 20), 14, colour(Tollo::Role::primary), TextAlignment::left, true,
             false);
        pill("COPY FIX", CGRect(310, 176, 160, 26), colour(Tollo::Role::accent1), false,
             weakly([fix = *failure_->fix](TolloView& v) { v.copy(fix); }));
    }
    pill("REFRESH", CGRect(120, 176, 180, 26), colour(Tollo::Role::accent3), false, weakly([](TolloView& v) {
             if (v.onRefresh) v.onRefresh();
         }));
}

}  // namespace vorn
