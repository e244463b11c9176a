/*
 * Reads and writes desk shapes as text and proposes shapes for a number of windows. A shape has a
 * left count, a centre of columns or rows, and a right count; fromSpec and spec convert between it
 * and its three-part text. enumerate builds the shapes that fit the width, ranks them by a sort
 * key, then lists those that hold exactly the given count before the ones with spare places. Two
 * fixed sets of application identifiers and names sit alongside.
 */
#include "VornCore/layout/DeskShape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace AmbientApps {

const std::set<std::string>& bundles() {
    // Built on the first call and kept until the program ends, so callers can hold on to the
    // reference.
    static const std::set<std::string> set{
        "com.apple.MobileSMS",
        "com.apple.iChat",
        "com.tinyspeck.slackmacgap",
        "com.hnc.Discord",
        "com.spotify.client",
        "com.apple.Music",
        "com.apple.Podcasts",
        "com.apple.TV",
        "com.google.Chrome.app.hpfldicfbfomlpcikngkocigghgafkph",
        "com.apple.mail",
        "com.microsoft.teams2",
        "us.zoom.xos",
        "com.apple.FaceTime",
        "com.apple.ActivityMonitor",
        "com.apple.Notes",
        "com.apple.reminders",
    };
    return set;
}

const std::set<std::string>& names() {
    static const std::set<std::string> set{
        "VORN\u00b7TV", "DOVAR\u00b7TV", "Messages", "Slack", "Spotify", "Music", "Discord", "Mail",
    };
    return set;
}

}  // namespace AmbientApps

namespace {

// An optional sign and at least one digit, nothing else; none when it does not fit in 64 bits.
std::optional<int64_t> wholeNumber(std::string_view s) {
    long long value = 0;
    if (!UnicodeText::parseInt64(s, value)) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<int> sideCount(std::string_view piece) {
    auto n = wholeNumber(piece);
    if (!n || *n < 0 || *n > 3) return std::nullopt;
    return static_cast<int>(*n);
}

// Large enough for any desk, small enough that a shape's count never overflows.
constexpr int64_t kMaxRows = std::numeric_limits<int>::max() - 6;

// "4r" means four rows, while columns are written out as one to three ones: "1 1" is two columns.
// A bad row count such as "0r" falls through to the column reading and fails there, since it is
// not a "1".
std::optional<DeskShape::Centre> centreOf(std::string_view piece) {
    if (!piece.empty() && piece.back() == 'r') {
        auto n = wholeNumber(piece.substr(0, piece.size() - 1));
        if (n && *n > 0 && *n <= kMaxRows) return DeskShape::Centre::rows(static_cast<int>(*n));
    }
    auto parts = UnicodeText::split(piece, ' ', false);
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    for (auto p : parts) {
        if (p != "1") return std::nullopt;
    }
    return DeskShape::Centre::columns(static_cast<int>(parts.size()));
}

}  // namespace

std::optional<DeskShape> DeskShape::fromSpec(std::string_view spec) {
    auto pieces = UnicodeText::split(spec, '|', false);
    if (pieces.size() != 3) return std::nullopt;
    auto l = sideCount(UnicodeText::trimSpaces(pieces[0]));
    auto c = centreOf(UnicodeText::trimSpaces(pieces[1]));
    auto r = sideCount(UnicodeText::trimSpaces(pieces[2]));
    if (!l || !c || !r) return std::nullopt;
    return DeskShape(*l, *c, *r);
}

// Two columns between sides of 2 give "2 | 1 1 | 2", and four rows give "2 | 4r | 2"; fromSpec
// reads both back.
std::string DeskShape::spec() const {
    std::string middle;
    if (centreColumns()) {
        for (int i = 0; i < centre.n; ++i) middle += i ? " 1" : "1";
    } else {
        middle = std::to_string(centre.n) + "r";
    }
    return std::to_string(left) + " | " + middle + " | " + std::to_string(right);
}

std::vector<DeskShape> DeskShape::enumerate(int count, double tileWidth, double minColumnWidth, double sideFraction,
                                            int headroom, int perStretch, int limit) {
    if (count < 1) return {};
    double side = tileWidth * sideFraction;
    // On a wide desk a side takes at least 500: a width of 1600 with a fraction of 0.25 gives 400,
    // raised to 500. At 1400 the side stays 350.
    if (side <= 500 && tileWidth >= 1500) side = 500;

    struct Candidate {
        DeskShape shape;
        int total;
        std::tuple<int, int, int, int, int> key;
    };
    std::vector<Candidate> candidates;
    for (int t = count; t <= count + headroom; ++t) {
        for (int l = 0; l <= 3; ++l) {
            for (int r = 0; r <= 3; ++r) {
                // `t` is the number of places in the whole shape, and the centre gets what the
                // sides leave. It must hold at least one.
                int k = t - l - r;
                if (k < 1) continue;
                // A side costs its width once, however many windows are stacked in it. With 1600
                // and two sides of 500, 600 is left, so two centre columns get 300 each. Only
                // columns are held to the minimum width.
                double room = tileWidth - side * ((l != 0) + (r != 0));
                if (k <= 3 && minColumnWidth <= room / k) {
                    // Smaller keys rank first: fewest spare places, then most even sides, columns
                    // before rows, more centre columns, and last more windows at the sides. For
                    // three windows, three columns without sides (0, 0, 0, -3, 0) come before one
                    // column with a window on each side (0, 0, 0, -1, -2).
                    candidates.push_back({DeskShape(l, Centre::columns(k), r), t,
                                          {t - count, std::abs(l - r), 0, -k, -(l + r)}});
                }
                if (k >= 2 && k <= 6) {
                    candidates.push_back({DeskShape(l, Centre::rows(k), r), t,
                                          {t - count, std::abs(l - r), 1, 0, -(l + r)}});
                }
            }
        }
    }
    // Mirrored shapes have equal keys, and the stable sort keeps them as generated, with the
    // smaller left side first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    std::vector<Candidate> unique;
    for (auto& c : candidates) {
        bool seen = std::any_of(unique.begin(), unique.end(), [&](const Candidate& u) { return u.shape == c.shape; });
        if (!seen) unique.push_back(c);
    }
    std::vector<DeskShape> out;
    // Exact fits are all taken; `perStretch` limits only the larger totals below, separately for
    // each total.
    for (auto& c : unique) {
        if (c.total == count) out.push_back(c.shape);
    }
    for (int t = count + 1; t <= count + headroom; ++t) {
        int taken = 0;
        for (auto& c : unique) {
            if (c.total == t && taken < perStretch) {
                out.push_back(c.shape);
                ++taken;
            }
        }
    }
    // Cutting last drops the shapes with the most spare places first. A negative limit counts as
    // 0, which keeps the erase position inside the vector.
    if (static_cast<int>(out.size()) > limit) out.erase(out.begin() + std::max(limit, 0), out.end());
    return out;
}

}  // namespace vorn
