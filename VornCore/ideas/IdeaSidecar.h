#pragma once
// What the application itself does with ideas — hand-offs to agent tabs and design-partner sessions —
// kept beside the projects' ideas files in one sidecar shared by all projects. This is the value and
// its JSON form; the file is read and written by Vorn/thoughts.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/ideas/Ideas.h"

namespace vorn {

struct IdeaSidecar {
    using Time = std::chrono::system_clock::time_point;

    struct Hand {
        std::string to;   // the tab's name as shown
        std::int64_t pid = 0;
        std::string how;  // "next" or "context"
        Time at;
        std::optional<Time> delivered;  // absent while waiting
        bool operator==(const Hand&) const = default;
    };
    struct Entry {
        std::optional<Hand> hand;
        std::optional<std::string> partner;  // session id of the design partner
        bool operator==(const Entry&) const = default;
    };

    std::map<std::string, Entry> entries;

    // "<root>#<id>"
    static std::string key(std::string_view root, std::int64_t id);
    // Split at the last "#": the root and a decimal id, or nothing.
    static std::optional<std::pair<std::string, std::int64_t>> splitKey(std::string_view key);

    // Every waiting hand, oldest first.
    std::vector<std::pair<std::string, Hand>> undelivered() const;
    // The entry under the key, created empty when there is none.
    Entry& entry(const std::string& key) { return entries[key]; }
    // The entry under the key, or nothing.
    const Entry* find(const std::string& key) const;

    // Pretty-printed, sorted keys, times in UTC whole seconds.
    std::string encode() const;
    // Nothing when the text is not a JSON object with an "entries" object; an entry that does not
    // decode is left out, so one bad member never costs the others.
    static std::optional<IdeaSidecar> decode(std::string_view text);

    // Reads a project's ideas: nothing when that cannot be told (the root is not there, the file
    // could not be read), in which case the entry is kept.
    using ReadIdeas = std::function<std::optional<Ideas::Doc>(const std::string& root)>;
    // Whether the entry is stale: its key does not split, or its idea is gone, or the idea is done
    // or dropped with no hand waiting.
    static bool stale(std::string_view key, const Entry& entry, const ReadIdeas& read);

    bool operator==(const IdeaSidecar&) const = default;
};

}  // namespace vorn
