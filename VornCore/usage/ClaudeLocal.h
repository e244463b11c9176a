#pragma once
// The local estimate of Claude usage from the claude agent's own transcripts: weighted tokens of the
// last five hours and the last week, and a typical five hours of that week to compare with. The
// agent writes one line per content block, each repeating its message's usage: a message (with its
// request) is counted once.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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
    double fiveHourTotal() const { return fiveHour_; }
    double weekTotal() const { return week_; }

private:
    double now_;
    int transcripts_ = 0;
    double fiveHour_ = 0, week_ = 0;
    std::map<long long, double> buckets_;
    std::set<std::string> counted_;
};

}  // namespace vorn
