/*
 * Turns requests into argument lists, one string per argument, and a run's status and output back
 * into text. An optional argument without a value is left out, except in react, where a missing
 * emoji becomes --remove. failureText falls back on statusWord when the output explains nothing.
 * reloadSources builds on sourceOf and answers an empty set for "all", which threads in turn makes
 * a list without --source.
 */
#include "VornCore/messages/MessagesVerbs.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace vorn::MessagesVerbs {

Args threads(const std::set<std::string>& sources, const std::optional<MessagesProvider::Health>& health) {
    Args out = {"threads"};
    if (sources.empty() || !health || health->sources.empty()) return out;
    std::string joined;
    // All sources travel as one argument: the set {"b", "a"} becomes "a,b".
    for (const auto& s : sources) joined += (joined.empty() ? "" : ",") + s;  // a set is sorted
    out.push_back("--source");
    out.push_back(joined);
    return out;
}

Args messages(const std::string& thread, const std::optional<std::string>& around) {
    Args out = {"messages", thread};
    if (around) out.insert(out.end(), {"--around", *around});
    out.insert(out.end(), {"--limit", "200"});
    return out;
}

Args seen(const std::string& thread, double lastTS) {
    // fmt ignores the C library's locale unless asked: always a point.
    return {"seen", thread, fmt::format("{:.6f}", lastTS)};
}

Args mediaBytes(const std::string& id) { return {"media-bytes", id}; }

Args search(const std::string& query) { return {"search", query, "--limit", "100"}; }

Args send(const std::string& thread, const std::vector<std::string>& files, const std::optional<std::string>& replyTo) {
    Args out = {"send", thread, "--stdin"};
    for (const auto& f : files) out.insert(out.end(), {"--file", f});
    if (replyTo) out.insert(out.end(), {"--reply-to", *replyTo});
    return out;
}

Args upload(const std::string& name, const std::optional<std::string>& thread) {
    Args out = {"upload", "--name", name, "--stdin"};
    if (thread) out.insert(out.end(), {"--thread", *thread});
    return out;
}

Args react(const std::string& thread, const std::string& message, const std::optional<std::string>& emoji) {
    Args out = {"react", thread, message};
    if (emoji) out.insert(out.end(), {"--emoji", *emoji});
    else out.push_back("--remove");
    return out;
}

Args status(const std::string& sendID) { return {"status", sendID}; }

std::string statusWord(std::int32_t status) {
    switch (status) {
    case 0: return "ok";
    case 2: return "bad input";
    case 3: return "refused by the provider's policy";
    case 4: return "no such thread";
    case 5: return "provider not ready";
    case 127: return "provider not found";
    default: return "exit " + std::to_string(status);
    }
}

std::string failureText(std::string_view doing, std::int32_t status, std::string_view output) {
    std::string detail;
    // With exceptions off, output that is not JSON comes back discarded; like an array or a bare
    // number it leaves the detail empty, so status 5 reads "provider not ready".
    auto doc = nlohmann::json::parse(output, nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) {
        // The order is fixed here, not by the output: {"reason": "x", "error": "y"} reads "y: x".
        // A value that is not a string is skipped.
        for (const char* key : {"error", "reason"}) {
            auto it = doc.find(key);
            if (it == doc.end() || !it->is_string()) continue;
            if (!detail.empty()) detail += ": ";
            detail += it->get<std::string>();
        }
    }
    return std::string(doing) + ": " + (detail.empty() ? statusWord(status) : detail);
}

std::string sourceOf(std::string_view threadID) {
    size_t start = 0;
    // Empty pieces are stepped over, so "//a/b" gives "a", while "/" runs out of pieces and gives
    // an empty string.
    while (start <= threadID.size()) {
        size_t slash = threadID.find('/', start);
        size_t end = slash == std::string_view::npos ? threadID.size() : slash;
        if (end > start) return std::string(threadID.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

std::set<std::string> reloadSources(const std::set<std::string>& changed) {
    std::set<std::string> out;
    for (const auto& id : changed) {
        std::string source = sourceOf(id);
        // One id that names no source turns the whole batch into "all". The slash is tested
        // separately because sourceOf("b") answers "b", which would pass for a source.
        if (id.find('/') == std::string::npos || source.empty()) return {};
        out.insert(std::move(source));
    }
    return out;
}

std::string programWord(std::string_view line) {
    size_t pos = 0;
    std::string word;
    for (;;) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        size_t end = line.find_first_of(" \t", pos);
        if (end == std::string_view::npos) end = line.size();
        word = std::string(line.substr(pos, end - pos));
        // With no slash, find gives npos, which is greater than any position, so "A=1" counts as
        // an assignment, as does "A=/bin/x". "./a=b" and "=x" do not.
        const size_t eq = word.find('=');
        // NAME=value before the command is an assignment; a word whose "=" comes after a slash is not.
        const bool assignment = eq != std::string::npos && eq > 0 && word.find('/') > eq;
        // When the line ends on an assignment there is no program to name, and the answer is empty
        // rather than the assignment with its value.
        if (!assignment || end >= line.size()) return assignment ? std::string() : word;
        pos = end;
    }
}

}  // namespace vorn::MessagesVerbs
