/*
 * Holds the placeholder texts and picks one at random that differs from the one before. It keeps
 * no state: the caller remembers the last prompt and owns the generator.
 */
#pragma once
// The rotating placeholder prompts of the idle prompt field.
#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::HailPrompts {

// The size is spelled out and must change with the list: a surplus entry does not compile, while a
// missing one leaves an empty prompt that `pick` could return.
inline constexpr std::array<std::string_view, 18> all{
    "Make it so: run the tests, fix what fails",
    "Engage: cut the release notes",
    "Red alert: find what broke the build",
    "Number One, review the open intents",
    "Mr. Data, report on today's commits",
    "Set a course for the next version bump",
    "Scan the logs for anomalies",
    "Tea, Earl Grey, hot, and a status report",
    "Shields up: check for leaked secrets",
    "Warp nine: fix the flaky test",
    "Beam me the latest Tollo messages",
    "Ready the away team: plan the refactor",
    "Hailing frequencies open: what's blocked?",
    "Mr. Worf, harden the input parsing",
    "Divert power to the slow query",
    "Log it: write the handoff note",
    "Status of the warp core? Check CI",
    "Resistance is futile: add the missing tests",
};

// A prompt other than the one shown last, chosen with `rng` (which advances).
template <class Generator>
std::string pick(const std::optional<std::string>& previous, Generator& rng) {
    std::vector<std::string_view> choices;
    for (std::string_view prompt : all)
        if (!previous || prompt != *previous) choices.push_back(prompt);
    // Guards the subtraction below, which would wrap round on an empty list.
    if (choices.empty()) return std::string(all.front());
    // Both bounds are inclusive. After a listed prompt 17 choices remain, so the index runs from 0
    // to 16.
    std::uniform_int_distribution<std::size_t> index(0, choices.size() - 1);
    return std::string(choices[index(rng)]);
}

}  // namespace vorn::HailPrompts
