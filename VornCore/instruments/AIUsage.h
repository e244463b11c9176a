#pragma once
// The AI usage meters' records: per provider a status with its usage windows, gathered into one
// snapshot per collection. Plain values; the service that collects them lives elsewhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::AIUsage {

enum class Provider { claude, agy, grok };
std::string_view rawValue(Provider provider);

struct Window {
    std::string name;
    double used = 0;
    std::optional<double> limit;
    std::string unit;
    std::optional<double> baseline;
    std::optional<double> resetsAt;  // seconds since 1970
    bool active = false;
    // "resetting", "resets 5m", "resets 3h", "resets 2d"; none without a reset time.
    std::optional<std::string> resetsIn(double now) const;
};

struct Status {
    Provider provider = Provider::claude;
    bool detected = false;
    std::optional<std::string> reason;
    std::vector<Window> windows;
    std::optional<std::string> note;
};

struct Snapshot {
    std::vector<Status> statuses;  // empty until the first collection finished
    double collectedAt = 0;        // seconds since 1970
    std::optional<std::string> headline;
};

}  // namespace vorn::AIUsage
