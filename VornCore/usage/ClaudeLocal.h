#pragma once
// The local estimate of Claude usage from the claude agent's own transcripts: weighted tokens of the
// last five hours and the last week, and a typical five hours of that week to compare with. The
// agent writes one line per content block, each repeating its message's usage as it stood then, so
// that only the last carries the final output count: a message (with its request) is counted once,
// by its largest line.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/usage/AIUsage.h"

namespace vorn {

class ClaudeLocal {
public:
    explicit ClaudeLocal(double now) : now_(now) {}
    // Adds one transcript read within the week (counted as one transcript).
    void addTranscript(std::string_view text);
    AIUsage::Status status(std::optional<double> fiveHourCap, std::optional<double> weeklyCap,
                           const std::optional<std::string>& liveNote) const;
    // input + output + 0.1 × cache reads + 1.25 × cache creation.
    static double weight(double input, double output, double cacheRead, double cacheCreation);
    // The median (upper middle) of the week's positive five-hour sums; none without one.
    static std::optional<double> baseline(const std::map<long long, double>& hourBuckets);

    int transcripts() const { return transcripts_; }
    double fiveHourTotal() const { return totals().fiveHour; }
    double weekTotal() const { return totals().week; }

private:
    struct Use {
        double at = 0;
        double weight = 0;
    };
    struct Totals {
        double fiveHour = 0, week = 0;
        std::map<long long, double> buckets;
    };
    Totals totals() const;

    double now_;
    int transcripts_ = 0;
    std::vector<Use> loose_;               // lines that name no message, each its own
    std::map<std::string, Use> messages_;  // per message id and request: its largest line
};

}  // namespace vorn
