#include "Platform/system/ProcessParents.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"

namespace vorn {

namespace {

uint64_t pageSize() {
    static const uint64_t page = [] {
        long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? uint64_t(size) : uint64_t(4096);
    }();
    return page;
}

std::optional<int64_t> pidName(const std::string& name) {
    int64_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The ids under each root in a table of parents, the roots included.
std::vector<int64_t> members(const std::unordered_map<int64_t, int64_t>& parents, const std::vector<int64_t>& roots) {
    std::unordered_multimap<int64_t, int64_t> children;
    for (const auto& [pid, parent] : parents) children.emplace(parent, pid);
    std::unordered_set<int64_t> seen;
    std::vector<int64_t> out, frontier;
    for (int64_t root : roots)
        if (parents.count(root) && seen.insert(root).second) frontier.push_back(root);
    while (!frontier.empty()) {
        int64_t p = frontier.back();
        frontier.pop_back();
        out.push_back(p);
        auto [b, e] = children.equal_range(p);
        for (auto it = b; it != e; ++it)
            if (seen.insert(it->second).second) frontier.push_back(it->second);
    }
    return out;
}

}  // namespace

ProcessParents::ProcessParents(std::string table) : table_(std::move(table)) {}

bool ProcessParents::readStat(int64_t pid, Stat& out) {
    ++statReads_;
    auto text = readWholeFile(table_ + "/" + std::to_string(pid) + "/stat", 4096);
    if (!text) return false;
    // The command name may hold blanks and parentheses: the fields begin after the last ")".
    auto close = text->rfind(')');
    if (close == std::string::npos) return false;
    // Fields after the name: state, parent (1), …, resident pages (21).
    const char* at = text->data() + close + 1;
    const char* end = text->data() + text->size();
    int64_t values[22] = {};
    for (int field = 0; field < 22; ++field) {
        while (at < end && *at == ' ') ++at;
        const char* start = at;
        while (at < end && *at != ' ' && *at != '\n') ++at;
        if (start == at) return false;
        if (field == 1 || field == 21)
            if (std::from_chars(start, at, values[field]).ec != std::errc()) return false;
    }
    out.parent = values[1];
    out.residentBytes = values[21] > 0 ? uint64_t(values[21]) * pageSize() : 0;
    return true;
}

std::optional<std::vector<int64_t>> ProcessParents::childrenOf(int64_t pid) {
    const std::string tasks = table_ + "/" + std::to_string(pid) + "/task";
    auto threads = FileSystem::listing(tasks);
    if (!threads) return std::nullopt;
    std::vector<int64_t> out;
    bool listed = false;
    for (const auto& thread : *threads) {
        auto text = readWholeFile(tasks + "/" + thread + "/children", 1 << 20);
        if (!text) continue;
        listed = true;
        const char* at = text->data();
        const char* end = at + text->size();
        while (at < end) {
            while (at < end && (*at == ' ' || *at == '\n')) ++at;
            int64_t child = 0;
            auto [next, error] = std::from_chars(at, end, child);
            if (error != std::errc() || next == at) break;
            if (child > 0) out.push_back(child);
            at = next;
        }
    }
    if (!listed) return std::nullopt;
    return out;
}

std::optional<std::vector<ProcessTree::Node>> ProcessParents::walkChildren(const std::vector<int64_t>& roots) {
    std::vector<ProcessTree::Node> out;
    std::unordered_set<int64_t> seen;
    std::vector<int64_t> frontier;
    for (int64_t root : roots)
        if (seen.insert(root).second) frontier.push_back(root);
    bool anyListed = false;
    while (!frontier.empty()) {
        const int64_t pid = frontier.back();
        frontier.pop_back();
        Stat stat;
        // A process that ended while the trees were read is left out with what it started.
        if (!readStat(pid, stat)) continue;
        auto children = childrenOf(pid);
        if (!children) {
            // A root's own list missing means the table has none; a member's, that it just ended.
            if (!anyListed && std::find(roots.begin(), roots.end(), pid) != roots.end()) return std::nullopt;
            continue;
        }
        anyListed = true;
        out.push_back({pid, stat.parent, stat.residentBytes});
        for (int64_t child : *children)
            if (seen.insert(child).second) frontier.push_back(child);
    }
    return out;
}

std::vector<ProcessTree::Node> ProcessParents::trees(const std::vector<int64_t>& roots) {
    statReads_ = 0;
    if (auto walked = walkChildren(roots)) return std::move(*walked);
    statReads_ = 0;
    auto names = FileSystem::listing(table_);
    if (!names) return {};
    // The table as it is now: known processes keep their parents, new ones are read.
    std::unordered_map<int64_t, int64_t> parents;
    parents.reserve(names->size());
    const int64_t youngest = roots.empty() ? 0 : *std::min_element(roots.begin(), roots.end());
    size_t older = kOlderPerRead;
    for (const auto& name : *names) {
        auto pid = pidName(name);
        if (!pid) continue;
        if (auto known = parents_.find(*pid); known != parents_.end()) {
            parents.emplace(*pid, known->second);
            continue;
        }
        if (*pid < youngest && older == 0) continue;  // learnt in a later read
        if (*pid < youngest) --older;
        Stat stat;
        if (readStat(*pid, stat)) parents.emplace(*pid, stat.parent);
    }
    parents_ = std::move(parents);
    // The members are read afresh: their memory, and their parents, since a member whose parent ended
    // went to another one (and an id may have been taken by a new process since it was read).
    std::unordered_map<int64_t, Stat> read;
    for (int round = 0; round < 2; ++round) {
        bool changed = false;
        for (int64_t pid : members(parents_, roots)) {
            if (read.count(pid)) continue;
            Stat stat;
            if (!readStat(pid, stat)) {
                parents_.erase(pid);
                changed = true;
                continue;
            }
            changed = changed || parents_[pid] != stat.parent;
            parents_[pid] = stat.parent;
            read.emplace(pid, stat);
        }
        if (!changed) break;
    }
    std::vector<ProcessTree::Node> out;
    for (int64_t pid : members(parents_, roots))
        if (auto it = read.find(pid); it != read.end()) out.push_back({pid, it->second.parent, it->second.residentBytes});
    return out;
}

}  // namespace vorn
