#pragma once
// The process trees of a few roots (the terminal tiles' sessions), read again and again without
// reading the whole process table each time. Where the table lists each process's children
// (`<pid>/task/<tid>/children`, as Linux does), a read walks down from the roots and opens only the
// trees' own members. Elsewhere the parent of every process is kept from one read to the next, so a
// read lists the table's ids once and opens the stat file of only the processes it has not seen
// before and of the trees' own members (for their memory, and in case one of them moved away to
// another parent). A process older than every root (a lower id) can only be in a tree once the ids
// wrapped, so at most `kOlderPerRead` of those are learnt per read: the first read of a full table
// costs no more than a later one. Not thread-safe; one reader per user.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VornCore/agents/ProcessTree.h"

namespace vorn {

class ProcessParents {
public:
    // `table` is the process table's folder: "/proc", or a fixture's in tests.
    explicit ProcessParents(std::string table = "/proc");
    static constexpr size_t kOlderPerRead = 256;

    // Every process of the trees under `roots` (the roots included), with its parent and resident
    // memory, as the table is now. Processes that end while it is read are left out.
    std::vector<ProcessTree::Node> trees(const std::vector<int64_t>& roots);
    // How many stat files the last read opened.
    size_t statReads() const { return statReads_; }

private:
    struct Stat {
        int64_t parent = 0;
        uint64_t residentBytes = 0;
    };
    bool readStat(int64_t pid, Stat& out);
    // The trees walked down through the children lists; none when the table has no such lists.
    std::optional<std::vector<ProcessTree::Node>> walkChildren(const std::vector<int64_t>& roots);
    // The children every thread of `pid` started; none when the table does not list them.
    std::optional<std::vector<int64_t>> childrenOf(int64_t pid);

    std::string table_;
    std::unordered_map<int64_t, int64_t> parents_;
    size_t statReads_ = 0;
};

}  // namespace vorn
