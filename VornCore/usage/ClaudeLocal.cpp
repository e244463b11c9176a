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
    return input + output + 0.1 * cacheRead + 1.25 * cacheCreation;
}

void ClaudeLocal::addTranscript(std::string_view body) {
    ++transcripts_;
    const double weekStart = now_ - 604'800, fiveStart = now_ - 18'000;
    UsageLines::eachObject(body, "\"usage\"", [&](const nlohmann::json& j) {
        auto message = j.find("message");
        if (message == j.end() || !message->is_object()) return;
        auto usage = message->find("usage");
        if (usage == message->end() || !usage->is_object()) return;
        auto stamp = j.find("timestamp");
        if (stamp == j.end() || !stamp->is_string()) return;
        auto at = VornTime::parse(stamp->get_ref<const std::string&>());
        if (!at || *at < weekStart) return;
        // One message's blocks share its id and usage; lines without an id are each their own.
        const std::string id = text(*message, "id");
        if (!id.empty() && !counted_.insert(id + '\n' + text(j, "requestId")).second) return;
        const double w = weight(number(*usage, "input_tokens"), number(*usage, "output_tokens"),
                                number(*usage, "cache_read_input_tokens"), number(*usage, "cache_creation_input_tokens"));
        if (*at >= fiveStart) fiveHour_ += w;
        const double hours = std::trunc((*at - weekStart) / 3600);
        if (hours < 1e9) buckets_[(long long)hours] += w;
        week_ += w;
    });
}

std::optional<double> ClaudeLocal::baseline(const std::map<long long, double>& buckets) {
    std::vector<double> sums;
    for (long long h = 0; h <= 167; ++h) {
        double sum = 0;
        for (long long k = std::max(0LL, h - 4); k <= h; ++k)
            if (auto it = buckets.find(k); it != buckets.end()) sum += it->second;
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
    AIUsage::Window five = AIUsage::Window::of("5H", fiveHour_, fiveHourCap, "tok");
    five.baseline = baseline(buckets_);
    s.windows = {five, AIUsage::Window::of("WEEK", week_, weeklyCap, "tok")};
    std::string note;
    if (liveNote) note = *liveNote + " \u00b7 ";
    note += std::to_string(transcripts_) + " transcripts";
    if (!fiveHourCap) note += " \u00b7 local estimate, not plan %";
    s.note = note;
    return s;
}

}  // namespace vorn
