/*
 * Adds up the matching turns of session records and reports them as uncapped windows. Each
 * addRecord call adds to running sums, so a file must be added only once, and status is read after
 * the last one. The time limits are rolling spans back from the moment given at construction, not
 * calendar days.
 */
#include "VornCore/usage/GrokUsage.h"

#include <nlohmann/json.hpp>

#include "VornCore/usage/UsageLines.h"
#include "VornCore/usage/VornTime.h"

namespace vorn {

using UsageLines::number;

void GrokUsage::addRecord(std::string_view text) {
    const double weekStart = now_ - 604'800, dayStart = now_ - 86'400;
    UsageLines::eachObject(text, "turn_complete", [&](const nlohmann::json& j) {
        auto type = j.find("type");
        auto provider = j.find("provider");
        // The marker only preselects lines, since it may stand anywhere in them; the type member
        // decides.
        if (type == j.end() || !type->is_string() || *type != "turn_complete") return;
        if (provider == j.end() || !provider->is_string() || *provider != "xai") return;
        // Set before the time checks, so that status can tell records without such turns from
        // turns that are merely too old.
        seen_ = true;
        auto ts = j.find("ts");
        if (ts == j.end() || !ts->is_string()) return;
        auto at = VornTime::parse(ts->get_ref<const std::string&>());
        if (!at || *at < weekStart) return;
        // A missing cost counts as 0 and the turn is still counted.
        const double cost = number(j, "cost_usd");
        double tokens = 0;
        if (auto usage = j.find("usage"); usage != j.end() && usage->is_object())
            tokens = number(*usage, "input_tokens") + number(*usage, "output_tokens") +
                     number(*usage, "reasoning_output_tokens");
        weekCost_ += cost;
        // The day is part of the week: a turn 30 hours old adds to the week's cost alone.
        if (*at >= dayStart) dayCost_ += cost;
        tokens_ += tokens;
        ++turns_;
        if (auto model = j.find("model"); model != j.end() && model->is_string()) models_.insert(model->get<std::string>());
        // The first cost basis met is kept for the whole status, so the order in which files are
        // added decides it.
        if (!haveBasis_)
            if (auto basis = j.find("cost_basis"); basis != j.end() && basis->is_string()) {
                costBasis_ = basis->get<std::string>();
                haveBasis_ = true;
            }
    });
}

AIUsage::Status GrokUsage::status(bool foundFiles) const {
    using AIUsage::Provider;
    if (!foundFiles) return AIUsage::Status::notDetected(Provider::grok, "no drane session records found");
    // From here the reasons go from general to specific; each test relies on the ones before it
    // having passed.
    if (!seen_) return AIUsage::Status::notDetected(Provider::grok, "drane records found, none routed to xai");
    if (turns_ == 0) return AIUsage::Status::notDetected(Provider::grok, "no xai turns in the last 7 days");
    AIUsage::Status s;
    s.provider = Provider::grok;
    s.detected = true;
    s.windows = {AIUsage::Window::of("24H", dayCost_, std::nullopt, "USD"), AIUsage::Window::of("WEEK", weekCost_, std::nullopt, "USD"),
                 AIUsage::Window::of("TOKENS", tokens_, std::nullopt, "tok")};
    std::string note = std::to_string(turns_) + " turns \u00b7 ";
    bool firstModel = true;
    // The set names each model once, in sorted order: "3 turns · a, b", then the cost basis if one
    // was found.
    for (const auto& m : models_) {
        if (!firstModel) note += ", ";
        note += m;
        firstModel = false;
    }
    if (haveBasis_) note += " \u00b7 " + costBasis_;
    s.note = note;
    return s;
}

}  // namespace vorn
