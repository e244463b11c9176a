/*
 * Computes where info cards go, how large they are and what their rows say, from plain values and
 * without drawing anything. Placement first picks a screen, then clamps the card to that screen's
 * visible frame. The height functions repeat the row counts of the content they make room for, so
 * a change to a card's rows, as in wifiRows, needs the same change in its height. Tints are chosen
 * by thresholds tested from one end of the scale to the other, so the order of those tests
 * matters.
 */
#include "VornCore/cards/CardRules.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "VornCore/metrics/MemoryPressure.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::CardRules {

namespace {

using K = CardTint::Kind;

// Intersecting in the bottom-left sense is the same test as in the top-left one.
std::optional<size_t> screenFor(const Rect& anchor, const std::vector<Screen>& screens, std::optional<size_t> main) {
    // The first intersecting screen wins, even when the anchor overlaps a later one more.
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].frame.intersects(anchor)) return i;
    // The index is checked against the list because both callers use the result as a subscript
    // without another test.
    if (main && *main < screens.size()) return main;
    return std::nullopt;
}

long long round(double v) { return AIUsage::roundHalfAway(v); }

std::string join(const std::vector<std::string>& parts, const char* glue) {
    std::string out;
    for (const auto& p : parts) {
        // An empty part is dropped together with its glue, so a missing band leaves no separator
        // before the channel.
        if (p.empty()) continue;
        if (!out.empty()) out += glue;
        out += p;
    }
    return out;
}

}  // namespace

std::optional<Rect> place(const Rect& anchor, double w, double h, const std::vector<Screen>& screens, std::optional<size_t> main) {
    auto index = screenFor(anchor, screens, main);
    if (!index) return std::nullopt;
    const Rect& v = screens[*index].visible;
    // The card's right edge lines up with the anchor's, then x is clamped. In a frame from 0 to
    // 1000, a 300-wide card on an anchor ending at 200 would start at -100 and is moved to 8. The
    // lower limit is applied last, so a card too wide for the frame keeps its left margin.
    const double x = std::max(v.minX() + 8, std::min(v.maxX() - w - 8, anchor.maxX() - w));
    double y = anchor.minY() - h - 8;
    // No room below the anchor: the card opens above it instead, and stays inside the visible frame.
    if (y < v.minY()) {
        const double above = anchor.maxY() + 8;
        // If the space above is too short as well, the card is set against the top of the visible
        // frame and may cover the anchor.
        y = above + h <= v.maxY() - 8 ? above : v.maxY() - h - 8;
    }
    // Kept inside the visible frame like x (an anchor off every screen measures against the main one).
    y = std::max(v.minY() + 8, std::min(y, v.maxY() - h - 8));
    return Rect{x, y, w, h};
}

std::optional<Rect> pullOut(const Rect& anchor, double w, double h, const std::vector<Screen>& screens, std::optional<size_t> main) {
    auto index = screenFor(anchor, screens, main);
    if (!index) return std::nullopt;
    const Rect& v = screens[*index].visible;
    const double x = anchor.maxX() + 6;
    // The bottom edges of card and anchor line up where the frame allows it. A card taller than
    // the frame keeps its bottom margin and runs past the top.
    const double y = std::max(v.minY() + 8, std::min(v.maxY() - h - 8, anchor.minY()));
    return Rect{x, y, w, h};
}

std::string rate(double x) {
    if (x >= 1'048'576) return fmt::format("{:.1f} MB/s", x / 1'048'576);
    if (x >= 1024) return fmt::format("{:.0f} KB/s", x / 1024);
    // The negated test also catches NaN, which fails both comparisons above.
    if (!(x >= 1)) return "IDLE";
    return fmt::format("{:.0f} B/s", x);
}

// Units here are powers of ten, unlike those of rate, which are powers of 1024.
std::string size(double x) {
    if (x >= 1e12) return fmt::format("{:.2f} TB", x / 1e12);
    if (x >= 1e9) return fmt::format("{:.0f} GB", x / 1e9);
    return fmt::format("{:.0f} MB", x / 1e6);
}

std::string stardate(int year, int dayOfYear) { return fmt::format("{}.{:03d}", year, dayOfYear); }

MonthGrid monthGrid(int weekdayOfFirst, int firstWeekday, int daysInMonth) {
    MonthGrid g;
    // The remainder of a negative number is negative in C++, hence the added 7. A month starting
    // on Sunday (1) in a week starting on Monday (2) gives -1, which becomes column 6.
    g.offset = ((weekdayOfFirst - firstWeekday) % 7 + 7) % 7;
    // Adding 6 rounds the division up: column 6 and 31 days make 37 cells, which need 6 weeks.
    g.weeks = (g.offset + daysInMonth + 6) / 7;
    return g;
}

double calendarHeight(int weeks, double eventsArea) { return 24.0 * weeks + 88 + eventsArea + 26; }

CardSize layoutsCardSize(int offers) {
    const int columns = std::min(offers, 4);
    // Rounded up to rows of four: 5 offers give 4 columns and 2 rows, a card of 436 by 220.
    const int rows = (offers + 3) / 4;
    return {104.0 * columns + 20, 86.0 * rows + 48};
}

// The origin is at the bottom left, so later rows have a smaller y. On the 220-high card for 5
// offers, tile 0 sits at y 100 and tile 4 at y 14.
Rect layoutsTile(int i, double H) { return {double(i % 4) * 104 + 14, H - 120 - double(i / 4) * 86, 96, 78}; }

double thermalsHeight(size_t fans) { return 26.0 * double(std::max<size_t>(fans, 1) + 2) + 56; }

double aiCardHeight(const AIUsage::Snapshot& snapshot) {
    size_t rows = 0, meters = 0, notes = 0;
    for (const auto& s : snapshot.statuses) {
        // An undetected entry takes two rows, and its windows and note add nothing.
        if (!s.detected) {
            rows += 2;
            continue;
        }
        rows += s.windows.size() + 1;
        for (const auto& w : s.windows)
            if ((w.limit && *w.limit > 0) || (w.baseline && *w.baseline > 0)) ++meters;
        if (s.note) ++notes;
    }
    // One detected status with two windows, one of them limited, and a note gives 66 + 32 + 11 +
    // 30 + 8 + 26 = 173.
    return 22.0 * double(std::max<size_t>(rows, 1)) + 32 + 11.0 * double(meters) + 30.0 * double(notes) +
           8.0 * double(snapshot.statuses.size()) + 26;
}

// Picks one of four forms in a fixed order: percentage, share of a limit, multiple of a baseline,
// bare amount. The first match wins, so a window with both a limit and a baseline is shown against
// its limit.
AIRow aiRow(const AIUsage::Window& w, double now) {
    AIRow row;
    row.active = w.active;
    row.name = (w.active ? "\u25b8 " : "  ") + w.name;
    const double u = w.used;
    auto shareTint = [](double f) {
        if (f >= 0.9) return CardTint::of(K::alert);
        if (f >= 0.7) return CardTint::accentAt(3);
        return CardTint::of(K::text);
    };
    if (w.unit == "%") {
        row.value = std::to_string(round(u)) + "%";
        if (auto in = w.resetsIn(now)) row.value += " \u00b7 " + *in;
        if (w.limit && *w.limit > 0) {
            const double f = u / *w.limit;
            // Only the meter is capped; the text and the tint use the full value, so 120 of 100
            // reads 120% with a full meter.
            row.meter = std::min(f, 1.0);
            row.tint = shareTint(f);
        } else {
            row.meter = 0;
            row.tint = CardTint::of(K::text);
        }
    } else if (w.limit && *w.limit > 0) {
        // Capped before the text is made, so use beyond the limit reads 100% here.
        const double f = std::min(u / *w.limit, 1.0);
        row.value = AIUsage::compact(u, w.unit) + "  " + std::to_string(round(f * 100)) + "%";
        row.tint = shareTint(f);
        row.meter = f;
    } else if (w.baseline && *w.baseline > 0) {
        const double r = u / *w.baseline;
        row.value = AIUsage::compact(u, w.unit) + "  " + (r < 0.15 ? std::string("quiet") : fmt::format("{:.1f}x typical", r));
        row.tint = r >= 2 ? CardTint::accentAt(3) : CardTint::accentAt(2);
        // The meter is full at three times the baseline: a ratio of 1.5 fills half of it.
        row.meter = std::min(r / 3, 1.0);
    } else {
        // The meter stays unset, which means that none is drawn.
        row.value = AIUsage::compact(u, w.unit);
        row.tint = CardTint::of(K::text);
    }
    return row;
}

CardTint signalTint(int r) {
    // Signal strengths are negative dBm, and values nearer 0 are stronger: -60 is still primary,
    // -61 to -72 take the accent, and -73 is an alert.
    if (r >= -60) return CardTint::of(K::primary);
    if (r >= -72) return CardTint::accentAt(3);
    return CardTint::of(K::alert);
}

CardTint ratioTint(int s) {
    if (s >= 40) return CardTint::of(K::primary);
    if (s >= 25) return CardTint::accentAt(3);
    return CardTint::of(K::alert);
}

// Maps -90 dBm to 0 and -40 dBm to 1, so -65 gives 0.5.
double signalFraction(int r) { return std::clamp((r + 90) / 50.0, 0.0, 1.0); }

// Gives one row without an association and twelve with one. Missing readings become a dash instead
// of dropping their row, because wifiHeight relies on these two counts.
std::vector<WiFiRow> wifiRows(const Metrics::WiFiInfo& i, double rx, double tx) {
    const std::string dash = "\u2014";
    const CardTint dim = CardTint::of(K::text, 0.6);
    if (!i.associated) return {{"RADIO", i.powered ? "ON \u00b7 NOT ASSOCIATED" : "OFF", CardTint::of(K::alert)}};
    std::vector<WiFiRow> rows;
    rows.push_back(i.rssi ? WiFiRow{"SIGNAL", std::to_string(*i.rssi) + " dBm", signalTint(*i.rssi)} : WiFiRow{"SIGNAL", dash, dim});
    rows.push_back({"NOISE", i.noise ? std::to_string(*i.noise) + " dBm" : dash, CardTint::accentAt(0)});
    // A noise of 0 counts as no reading for the ratio. Otherwise -55 dBm over -90 dBm of noise
    // gives 35 dB.
    if (i.rssi && i.noise && *i.noise != 0) {
        const int snr = *i.rssi - *i.noise;
        rows.push_back({"SNR", std::to_string(snr) + " dB", ratioTint(snr)});
    } else {
        rows.push_back({"SNR", dash, dim});
    }
    rows.push_back({"LINK RATE", i.txRate ? std::to_string((long long)*i.txRate) + " Mb/s" : dash, CardTint::accentAt(1)});
    rows.push_back({"UPLINK", "\u25b2 " + rate(tx), CardTint::accentAt(3)});
    rows.push_back({"DOWNLINK", "\u25bc " + rate(rx), CardTint::of(K::primary)});
    const std::string channel = join({i.band.value_or(""), i.channel ? "ch " + std::to_string(*i.channel) : "", i.width.value_or("")},
                                     " \u00b7 ");
    rows.push_back({"CHANNEL", channel.empty() ? dash : channel, CardTint::accentAt(2)});
    rows.push_back({"PROTOCOL", i.phy.value_or(dash), CardTint::accentAt(1)});
    rows.push_back({"SECURITY", i.security.value_or(dash),
                    i.security && *i.security == "OPEN" ? CardTint::of(K::alert) : CardTint::accentAt(0)});
    // A missing BSSID reads as restricted only when the network name is missing too; with a name
    // present it is a dash.
    rows.push_back({"BSSID", i.bssid ? *i.bssid : (i.ssid ? dash : std::string("RESTRICTED")), dim});
    rows.push_back({"COUNTRY", i.country.value_or(dash), dim});
    rows.push_back({"INTERFACE", join({i.interfaceName.value_or(""), i.mac.value_or("")}, " \u00b7 "), dim});
    return rows;
}

double wifiHeight(const Metrics::WiFiInfo& i) {
    // These counts must match the rows that wifiRows returns.
    const double rows = i.associated ? 12 : 1;
    return 20 + (i.associated ? 82 : 60) + 24 * rows + (i.associated && !i.ssid ? 20 : 0);
}

std::string wifiHeadline(const Metrics::WiFiInfo& i) {
    std::string h;
    if (i.ssid) h = *i.ssid;
    else if (i.associated) h = join({i.phy.value_or(""), i.band.value_or("")}, " \u00b7 ");
    else h = "NO LINK";
    // Reached with an empty text when the name is empty, or when an associated link has no name,
    // protocol or band.
    return h.empty() ? "LINK ACTIVE" : h;
}

CardTint coreTint(double f) {
    if (f >= 0.85) return CardTint::of(K::alert);
    if (f >= 0.55) return CardTint::accentAt(3);
    return CardTint::of(K::primary);
}

double coreBarWidth(double areaWidth, size_t n) {
    // Without this, n - 1 would wrap around, since size_t is unsigned, and the division would be
    // by zero.
    if (n == 0) return 0;
    // Bars are separated by gaps of 3: 8 cores in a width of 101 leave 80, so each is 10 wide.
    return std::max((areaWidth - 3.0 * double(n - 1)) / double(n), 2.0);
}

std::string cpuHeadline(const Metrics::Sample& s) {
    return std::to_string(round(s.cpu * 100)) + "% \u00b7 " + std::to_string(s.cores.size()) + " CORES";
}

std::string memHeadline(const Metrics::Sample& s) {
    // The percentage comes from the available share, not from the two byte amounts printed after
    // it, so they need not agree exactly.
    const double used = std::clamp(100 - s.availablePercent, 0.0, 100.0);
    return std::to_string(round(used)) + "% \u00b7 " + size(s.memUsed) + " OF " + size(s.memTotal);
}

CardTint memTint(const std::string& word) {
    if (word == "CRIT") return CardTint::of(K::alert);
    if (word == "SWAP" || word == "WARN") return CardTint::accentAt(3);
    return CardTint::of(K::primary);
}

CardTint memSliceTint(const std::string& key) {
    if (key == "app") return CardTint::accentAt(0);
    if (key == "wired") return CardTint::accentAt(1);
    if (key == "compressed") return CardTint::accentAt(2);
    if (key == "cached") return CardTint::accentAt(3, 0.75);
    if (key == "free") return CardTint::of(K::text, 0.28);
    return CardTint::of(K::text);
}

double memoryHeight(size_t processes) { return 180 + 30.0 * double(std::max<size_t>(processes, 1)); }

double usedShare(const Metrics::Volume& v) {
    // Covers a zero, negative or NaN total before the division.
    if (!(v.total > 0)) return 0;
    return std::min(std::max(v.total - v.free, 0.0) / v.total, 1.0);
}

CardTint volumeTint(const Metrics::Volume& v) {
    // Tested before the share, so a volume reporting no free space takes this accent whatever its
    // total.
    if (!(v.free > 0)) return CardTint::accentAt(0);
    if (!(v.total > 0)) return CardTint::of(K::primary);
    const double u = usedShare(v);
    if (u >= 0.92) return CardTint::of(K::alert);
    if (u >= 0.8) return CardTint::accentAt(3);
    return CardTint::of(K::primary);
}

double volumesHeight(size_t n) { return 56.0 * double(std::max<size_t>(n, 1)) + 50; }

// Strips spaces and tabs only; line breaks stay. For an all-blank text the two ends meet and the
// result is empty.
std::string trimBlanks(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    return text.substr(a, b - a);
}

bool validZip(const std::string& text) {
    // The text must be trimmed beforehand, since a surrounding blank fails the length or digit
    // test. The plain range test accepts ASCII digits only and is independent of the locale.
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double weatherHeight(size_t days) { return 106 + 22.0 * double(std::min<size_t>(days, 5)); }

CommsShape commsShape(const std::vector<size_t>& groupSizes, size_t blocked) {
    CommsShape shape;
    size_t rows = 0, banners = 0;
    for (size_t n : groupSizes) {
        // A group takes one row plus one for each item up to four, and from five items on a fixed
        // six rows: 4 items need 5 rows, 9 need 6.
        rows += n < 5 ? 1 + n : 6;
        banners += n;
    }
    if (blocked > 0) rows += blocked + 1;
    shape.rows = int(std::max<size_t>(rows, 1));
    shape.height = 24.0 * shape.rows + 96;
    // Counts every item, including those without a row of their own. Groups of 2 and 9 with 1
    // blocked give 3 + 6 + 2 = 11 rows, a height of 360 and 12 waiting.
    const size_t waiting = blocked + banners;
    shape.title = waiting > 0 ? "COMMS \u00b7 " + std::to_string(waiting) + " waiting" : "COMMS \u00b7 Quiet";
    return shape;
}

}  // namespace vorn::CardRules
