/*
 * Sorts the words in one pass into anchors, options and positional words, which verb and
 * pipelinePid then read by position. Nothing is reported as an error here: a word that fits no
 * option form becomes positional, and an unknown first word gives the usage verb.
 */
#include "VornCore/bridge/AgentArguments.h"

#include <charconv>

namespace vorn::AgentArguments {
namespace {

// The whole text must be a number in range for T: "12x", "+5", an empty text and an overflow all
// give none.
template <typename T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<int32_t> anchorList(std::string_view text) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        // Unreadable parts are skipped, so "12,x,7" gives 12 and 7.
        if (auto pid = decimal<int32_t>(text.substr(start, comma - start))) out.push_back(*pid);
        start = comma + 1;
    }
    return out;
}

}  // namespace

Read read(const std::vector<std::string>& words) {
    Read out;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Must come before the general form below, which would store the anchors as an option.
        if (w.rfind("--anchors=", 0) == 0) {
            out.anchors = anchorList(std::string_view(w).substr(10));
        } else if (w.rfind("--", 0) == 0 && w.find('=') != std::string::npos) {
            // Split at the first "=", so the value may hold more of them.
            size_t eq = w.find('=');
            out.options[w.substr(2, eq - 2)] = w.substr(eq + 1);
        } else if (w.rfind("--", 0) == 0 && i + 1 < words.size()) {
            out.options[w.substr(2)] = words[i + 1];
            ++i;
        } else {
            // An option name without "=" as the last word has no value and also lands here.
            out.positional.push_back(w);
        }
    }
    return out;
}

Verb Read::verb() const {
    if (positional.empty()) return Verb::usage;
    if (positional[0] == "state") return Verb::state;
    if (positional[0] == "states") return Verb::states;
    if (positional[0] == "pipeline") return Verb::pipeline;
    return Verb::usage;
}

std::optional<std::string> Read::option(const std::string& key) const {
    auto it = options.find(key);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

std::optional<int64_t> Read::pipelinePid() const {
    if (positional.size() < 2) return std::nullopt;
    return decimal<int64_t>(positional[1]);
}

}  // namespace vorn::AgentArguments
