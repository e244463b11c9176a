/*
 * Turns usage records into short display text. Snapshot::headline picks one window from the
 * collected statuses and formats it as a share, a multiple of its baseline or a plain amount,
 * using compact and roundHalfAway. The time helpers work on differences in seconds and never read
 * a clock themselves.
 */
#include "VornCore/usage/AIUsage.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace vorn::AIUsage {

std::string_view rawValue(Provider provider) {
    switch (provider) {
        case Provider::claude: return "claude";
        case Provider::agy: return "agy";
        case Provider::grok: return "grok";
    }
    // Reached only by a value outside the enumerators.
    return "claude";
}

std::optional<Provider> fromRaw(std::string_view raw) {
    for (Provider p : allProviders)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

std::string_view label(Provider provider) {
    switch (provider) {
        case Provider::claude: return "CLAUDE";
        case Provider::agy: return "AGY";
        case Provider::grok: return "GROK";
    }
    return "CLAUDE";
}

long long roundHalfAway(double value) {
    if (!std::isfinite(value)) return 0;
    // The bounds lie just inside the range of long long, about 9.22e18, beyond which llround has
    // no defined result.
    if (value >= 9.2e18) return 9'200'000'000'000'000'000LL;
    if (value <= -9.2e18) return -9'200'000'000'000'000'000LL;
    return std::llround(value);
}

std::optional<std::string> Window::resetsIn(double now) const {
    if (!resetsAt) return std::nullopt;
    const double s = *resetsAt - now;
    // Written as a negation so that NaN lands here too, before the casts below.
    if (!(s > 0)) return "resetting";
    // Minutes and hours are cut down, with at least one minute shown: 30 s gives "1m" and 7199 s
    // gives "1h".
    if (s < 3600) return "resets " + std::to_string(std::max<long long>(1, (long long)(s / 60))) + "m";
    if (s < 86400) return "resets " + std::to_string((long long)(s / 3600)) + "h";
    // Days round up instead: 90000 s is 1.04 days and gives "2d".
    return "resets " + std::to_string(roundHalfAway(std::ceil(s / 86400))) + "d";
}

Window Window::of(std::string name, double used, std::optional<double> limit, std::string unit) {
    Window w;
    w.name = std::move(name);
    w.used = used;
    w.limit = limit;
    w.unit = std::move(unit);
    return w;
}

Status Status::notDetected(Provider provider, std::string reason) {
    Status s;
    s.provider = provider;
    s.reason = std::move(reason);
    return s;
}

// The pointer refers into `statuses` and is valid only while that vector stays unchanged.
const Status* Snapshot::status(Provider provider) const {
    for (const auto& s : statuses)
        if (s.provider == provider) return &s;
    return nullptr;
}

std::optional<std::string> Snapshot::headline() const {
    // Claude's "5H" window wins whenever it was read, even if another window is fuller.
    if (const Status* claude = status(Provider::claude); claude && claude->detected) {
        auto five = std::find_if(claude->windows.begin(), claude->windows.end(), [](const Window& w) { return w.name == "5H"; });
        if (five != claude->windows.end()) {
            if (five->limit && *five->limit > 0)
                return "AI " + std::to_string(roundHalfAway(std::min(five->used / *five->limit, 1.0) * 100)) + "%";
            // With a baseline of 100, 130 used gives "AI 1.3x"; below 0.15 of the baseline the
            // plain amount is shown instead.
            if (five->baseline && *five->baseline > 0 && five->used / *five->baseline >= 0.15)
                return fmt::format("AI {:.1f}x", five->used / *five->baseline);
            return "AI " + compact(five->used, five->unit);
        }
    }
    const Status* best = nullptr;
    // Starting below zero lets a window with nothing used still be chosen.
    double bestShare = -1;
    for (const auto& s : statuses) {
        if (!s.detected) continue;
        for (const auto& w : s.windows) {
            if (!w.limit || !(*w.limit > 0)) continue;
            const double share = std::min(w.used / *w.limit, 1.0);
            // The strict comparison keeps the earlier status on a tie, which is likely once shares
            // are capped at 1.
            if (share > bestShare) {
                bestShare = share;
                best = &s;
            }
        }
    }
    if (best) return std::string(label(best->provider)) + " " + std::to_string(roundHalfAway(bestShare * 100)) + "%";
    // No window has a usable limit here, so the first detected status with a window shows its
    // amount.
    for (const auto& s : statuses)
        if (s.detected && !s.windows.empty())
            return std::string(label(s.provider)) + " " + compact(s.windows.front().used, s.windows.front().unit);
    return std::nullopt;
}

std::string compact(double value, std::string_view unit) {
    if (unit == "USD") {
        // Without this case 0.004 would read "$0.00", as if nothing had been spent.
        if (value > 0 && value < 0.01) return "<$0.01";
        return fmt::format("${:.2f}", value);
    }
    if (unit == "cr") return std::to_string(roundHalfAway(value));
    if (value >= 1'000'000) return fmt::format("{:.1f}M", value / 1'000'000);
    if (value >= 1'000) return fmt::format("{:.0f}K", value / 1'000);
    return std::to_string(roundHalfAway(value));
}

std::string ago(double d) {
    // Anything under 90 s, a negative age or NaN ends here, so the smallest count shown is "1m
    // ago".
    if (!(d >= 90)) return "just now";
    if (d < 3600) return std::to_string((long long)(d / 60)) + "m ago";
    if (d < 86400) return std::to_string((long long)(d / 3600)) + "h ago";
    // The cap keeps the cast in range for huge or infinite ages.
    return std::to_string((long long)std::min(d / 86400, 1e15)) + "d ago";
}

}  // namespace vorn::AIUsage
