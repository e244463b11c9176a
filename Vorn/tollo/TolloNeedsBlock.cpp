// The body of the NEEDS section: decisions with one copy pill per choice, the channels that did not
// answer, then claims and seats that need eyes; or the all-clear.
#include "Vorn/tollo/TolloNeedsBlock.h"

#include <cmath>

#include "Vorn/theme/Skin.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
constexpr double kEntryH = 46;
}

void TolloNeedsBlock::draw(const Tollo::Snapshot& s, double x, double y, double w, double floor) {
    const auto entries = Tollo::needsEntries(s);
    if (entries.empty()) {
        view_.text("NOTHING NEEDS YOU", CGRect(x, y, w, 22), 18, TolloView::colour(Tollo::Role::primary),
                   TextAlignment::left, false, false);
        view_.text(
            "No pending decision, conflicted or stalled work claim, or blocked seat on any channel that answered.",
            CGRect(x, y + 28, w, 18), 13, TolloView::colour(Tollo::Role::text).withAlpha(0.55), TextAlignment::left,
            false, false);
        return;
    }
    // The room is cut by 14 before it is known whether a counter appears, because the counter
    // moves the entries down by 12. With a full page the last entry then still ends 2 points above
    // `floor`.
    const Tollo::Page page = view_.scroll.page("NEEDS", int64_t(entries.size()), floor - y - 14, kEntryH,
                                               CGRect(x - 6, y, w + 10, floor - y));
    if (page.counter) {
        view_.text(page.counterText(), CGRect(x + w - 140, y - 4, 140, 14), 11, TolloView::colour(Tollo::Role::primary),
                   TextAlignment::right, false, false);
        y += 12;
    }
    // Capped at the entry count, so that a page with more room than entries does not index past
    // the end.
    const int64_t end = std::min<int64_t>(page.start + page.visible, int64_t(entries.size()));
    for (int64_t i = page.start; i < end; ++i) {
        const double r = y + kEntryH * double(i - page.start);
        // An entry is either a channel without an answer or a need; the channel case ends with
        // `continue`, which is why the plain std::get below cannot throw.
        if (const auto* c = std::get_if<Tollo::Channel>(&entries[size_t(i)])) {
            const Color alert = TolloView::colour(Tollo::Role::alert);
            view_.text("#" + UnicodeText::upper(c->name) + " DID NOT ANSWER", CGRect(x, r, w, 20), 15, alert,
                       TextAlignment::left, false, false);
            view_.text("UNKNOWN \u2014 not quiet, not counted \u00b7 " + c->error.value_or("unreachable or truncated"),
                       CGRect(x, r + 21, w, 16), 11, alert.withAlpha(0.8), TextAlignment::left, false, false);
            continue;
        }
        const Tollo::Need& n = std::get<Tollo::Need>(entries[size_t(i)]);
        const Color kind = TolloView::colour(Tollo::needColour(n.kind));
        // `cursor` is the left edge of what is already placed. Pills go in from the right and the
        // choices are walked backwards, so the first choice ends up leftmost. Two pills of 100
        // start at x + w - 100 and x + w - 208.
        double cursor = x + w;
        if (n.decision) {
            const auto& choices = n.decision->choices;
            for (auto c = choices.rbegin(); c != choices.rend(); ++c) {
                auto line = Tollo::decideLine(*n.decision, *c, n.channel);
                // A choice that no shell line can carry gets no pill.
                if (!line) continue;
                const std::string label = "COPY " + UnicodeText::upper(*c);
                // The label gets 34 points of padding up to a limit of 170: a measured 100 gives
                // 134, while 150 would give 184 and is cut to 170.
                const double pw = std::min(view_.measured(label, 12.5) + 34, 170.0);
                cursor -= pw;
                const CGRect rect(cursor, r + 8, pw, 24);
                const Color fill =
                    TolloView::colour(*c == choices.front() ? Tollo::Role::accent3 : Tollo::Role::accent1);
                Skin::current().pill(view_, label, rect, fill, false);
                // The shell line is copied into the action, since `line` is gone before a click
                // can come.
                view_.hits.emplace_back(rect, view_.weakly([line = *line](TolloView& v) { v.copy(line); }));
                cursor -= 8;
            }
        }
        // The width taken by the pills with the gap left of each: 216 for two pills of 100, and 0
        // without a decision. Title and detail are shortened by it and so stay clear of the pills.
        const double a = (x + w) - cursor;
        view_.text(n.title, CGRect(x, r, w - a - 8, 20), 15, kind, TextAlignment::left, false, false);
        view_.text(
            std::string(Tollo::needLabel(n.kind)) + " \u00b7 #" + UnicodeText::upper(n.channel) + " \u00b7 " + n.detail,
            CGRect(x, r + 21, w - a - 8, 16), 11,
            n.kind == Tollo::Need::Kind::stalled ? TolloView::colour(Tollo::Role::text).withAlpha(0.55)
                                                 : kind.withAlpha(0.8),
            TextAlignment::left, false, false);
        // Ends at cursor - 6, while the leftmost pill starts at cursor + 8, so a click on a pill
        // does not also fall into the entry's own area.
        view_.hits.emplace_back(CGRect(x - 6, r - 2, w - a, 42),
                                view_.weakly([channel = n.channel](TolloView& v) { v.openChannel(channel); }));
    }
}

}  // namespace vorn
