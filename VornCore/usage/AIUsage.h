#pragma once
// The AI usage meters' records: per provider a status with its usage windows, gathered into one
// snapshot per collection, with the bar's one-line headline and the small formatters the card and the
// readers share. Plain values; the service that collects them lives in the application.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::AIUsage {

enum class Provider { claude, agy, grok };
inline constexpr Provider allProviders[] = {Provider::claude, Provider::agy, Provider::grok};
// "claude", "agy", "grok": the names `ai.disabled` accepts.
std::string_view rawValue(Provider provider);
std::optional<Provider> fromRaw(std::string_view raw);
// "CLAUDE", "AGY", "GROK".
std::string_view label(Provider provider);

struct Window {
    std::string name;
    double used = 0;
    std::optional<double> limit;
    std::string unit;  // "%", "tok", "USD" or "cr"
    std::optional<double> baseline;
    std::optional<double> resetsAt;  // seconds since 1970
    bool active = false;
    // "resetting", "resets 5m", "resets 3h", "resets 2d"; none without a reset time.
    std::optional<std::string> resetsIn(double now) const;
    // A window without baseline, reset time or active mark.
    static Window of(std::string name, double used, std::optional<double> limit, std::string unit);
};

struct Status {
    Provider provider = Provider::claude;
    bool detected = false;
    std::optional<std::string> reason;
    std::vector<Window> windows;
    std::optional<std::string> note;

    static Status notDetected(Provider provider, std::string reason);
};

struct Snapshot {
    std::vector<Status> statuses;  // empty until the first collection finished
    double collectedAt = 0;        // seconds since 1970

    const Status* status(Provider provider) const;
    // The console bar's summary ("AI 42%", "AI 1.3x", "CLAUDE 42%", "GROK $1.25"); none when nothing
    // was read.
    std::optional<std::string> headline() const;
};

// A short amount: "$1.25" / "<$0.01" for USD, whole credits, else "1.3M", "12K" or a whole number.
std::string compact(double value, std::string_view unit);
// "just now", "5m ago", "3h ago", "2d ago" for a time `seconds` before now.
std::string ago(double seconds);
// Rounds half away from zero (as the card and the headline show amounts).
long long roundHalfAway(double value);

}  // namespace vorn::AIUsage
