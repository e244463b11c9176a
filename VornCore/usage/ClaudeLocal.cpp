/*
 * Estimates usage from transcript lines in two phases. The caller first adds the transcripts,
 * which stores one weighted use per message; status then sums the stored uses into a five-hour
 * total, a week total and hourly buckets, from which the typical five hours are taken. All time
 * limits count back from the moment given at construction, so an instance describes that one
 * moment.
 */
#include "VornCore/usage/ClaudeLocal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/usage/UsageLines.h"
#include "VornCore/usage/VornTime.h"

namespace vorn {

namespace {

std::string text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

using UsageLines::number;

double ClaudeLocal::weight(double input, double output, double cacheRead, double cacheCreation) {
    // For example 1000 input, 200 output, 10000 cache-read and 400 cache-creation tokens weigh
    // 1000 + 200 + 1000 + 500 = 2700.
    return input + output + 0.1 * cacheRead + 1.25 * cacheCreation;
}

void ClaudeLocal::addTranscript(std::string_view body) {
    // Counted before any line is read, so a transcript without usable lines still makes the status
    // a detected one.
    ++transcripts_;
    const double weekStart = now_ - 604'800;
    UsageLines::eachObject(body, "\"usage\"", [&](const nlohmann::json& j) {
        auto message = j.find("message");
        if (message == j.end() || !message->is_object()) return;
        auto usage = message->find("usage");
        if (usage == message->end() || !usage->is_object()) return;
        auto stamp = j.find("timestamp");
        if (stamp == j.end() || !stamp->is_string()) return;
        auto at = VornTime::parse(stamp->get_ref<const std::string&>());
        if (!at || *at < weekStart) return;
        const Use use{*at, weight(number(*usage, "input_tokens"), number(*usage, "output_tokens"),
                                  number(*usage, "cache_read_input_tokens"), number(*usage, "cache_creation_input_tokens"))};
        const std::string id = text(*message, "id");
        if (id.empty()) {
            loose_.push_back(use);
            return;
        }
        // The blocks of one message share its id and repeat its usage, growing as the answer came.
        auto [kept, fresh] = messages_.try_emplace(id + '\n' + text(j, "requestId"), use);
        // Lines weighing 120, 450 and 300 leave 450. The map outlives this call, so a message
        // repeated in another transcript is also counted once.
        if (!fresh && use.weight > kept->second.weight) kept->second = use;
    });
}

ClaudeLocal::Totals ClaudeLocal::totals() const {
    const double weekStart = now_ - 604'800, fiveStart = now_ - 18'000;
    Totals t;
    auto add = [&](const Use& use) {
        if (use.at >= fiveStart) t.fiveHour += use.weight;
        // Whole hours since the start of the week: 9000 seconds after it is 2.5, so bucket 2.
        const double hours = std::trunc((use.at - weekStart) / 3600);
        // Bounds the value before the integer conversion, which is undefined for a number that
        // does not fit.
        if (hours < 1e9) t.buckets[(long long)hours] += use.weight;
        t.week += use.weight;
    };
    for (const auto& use : loose_) add(use);
    for (const auto& [key, use] : messages_) add(use);
    return t;
}

std::optional<double> ClaudeLocal::baseline(const std::map<long long, double>& buckets) {
    std::vector<double> sums;
    for (long long h = 0; h <= 167; ++h) {
        double sum = 0;
        for (long long k = std::max(0LL, h - 4); k <= h; ++k)
            if (auto it = buckets.find(k); it != buckets.end()) sum += it->second;
        // Idle stretches are left out, so they do not pull the median down. Buckets {0: 10, 3: 20}
        // give 10, 10, 10, 30, 30, 20, 20, 20 for hours 0 to 7; sorted, index 8 / 2 = 4 holds 20.
        if (sum > 0) sums.push_back(sum);
    }
    if (sums.empty()) return std::nullopt;
    std::sort(sums.begin(), sums.end());
    return sums[sums.size() / 2];
}

AIUsage::Status ClaudeLocal::status(std::optional<double> fiveHourCap, std::optional<double> weeklyCap,
                                    const std::optional<std::string>& liveNote) const {
    if (transcripts_ == 0)
        return AIUsage::Status::notDetected(AIUsage::Provider::claude, "no transcripts touched in the last 7 days");
    AIUsage::Status s;
    s.provider = AIUsage::Provider::claude;
    s.detected = true;
    const Totals t = totals();
    AIUsage::Window five = AIUsage::Window::of("5H", t.fiveHour, fiveHourCap, "tok");
    five.baseline = baseline(t.buckets);
    s.windows = {five, AIUsage::Window::of("WEEK", t.week, weeklyCap, "tok")};
    std::string note;
    if (liveNote) note = *liveNote + " \u00b7 ";
    note += std::to_string(transcripts_) + " transcripts";
    if (!fiveHourCap) note += " \u00b7 local estimate, not plan %";
    s.note = note;
    return s;
}

}  // namespace vorn
