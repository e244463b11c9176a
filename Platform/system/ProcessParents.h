#pragma once
// The process trees of a few roots (the terminal tiles' sessions), read again and again without
// reading the whole process table each time. Where the table lists each process's children
// (`<pid>/task/<tid>/children`, as Linux does), a read walks down from the roots and opens only the
// trees' own members. Elsewhere the parent of every process is kept from one read to the next, so a
// read lists the table's ids once and opens the stat file of only the processes it has not seen
// before and of the trees' own members (for their memory, and in case one of them moved away to
// another parent). A process older than every root (a lower id) can only be in a tree once the ids
// wrapped, so at most `kOlderPerRead` of those are learnt per read: the first read of a full table
// costs no more than a later one. The stat and children files of the trees' members are kept open
// from one read to the next (see KernelFile), so a tree at rest costs two reads per member. Not
// thread-safe; one reader per user.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/system/KernelFile.h"
#include "VornCore/agents/ProcessTree.h"

namespace vorn {

class ProcessParents {
public:
    // `table` is the process table's folder: "/proc", or a fixture's in tests.
    explicit ProcessParents(std::string table = "/proc");
    static constexpr size_t kOlderPerRead = 256;
    // The members whose files stay open between reads, at most (two descriptors each): a tree larger
    // than that (a parallel build) has its other members' files opened for each read.
    static constexpr size_t kKeptAtMost = 64;

    // Every process of the trees under `roots` (the roots included), with its parent and resident
    // memory, as the table is now. Processes that end while it is read are left out.
    std::vector<ProcessTree::Node> trees(const std::vector<int64_t>& roots);
    // How many stat files the last read opened.
    size_t statReads() const { return statReads_; }

private:
    struct Stat {
        int64_t parent = 0;
        uint64_t residentBytes = 0;
        int64_t threads = 0;
        int64_t startedAt = 0;  // in clock ticks since boot: tells a process from a later one of its id
    };
    // Reads a process's stat file; `keep` keeps it open for the next read.
    bool readStat(int64_t pid, Stat& out, bool keep = false);
    // The files of one member of the trees, kept between reads.
    struct Kept {
        KernelFile stat;
        KernelFile children;  // its main thread's list
        int64_t startedAt = 0;
    };
    // The kept files of a member; none when kKeptAtMost others are kept.
    Kept* kept(int64_t pid);
    // The trees walked down through the children lists; none when the table has no such lists.
    std::optional<std::vector<ProcessTree::Node>> walkChildren(const std::vector<int64_t>& roots);
    // The children every thread of `pid` started; none when the table does not list them.
    std::optional<std::vector<int64_t>> childrenOf(int64_t pid, const Stat& stat);

    std::string table_;
    std::unordered_map<int64_t, int64_t> parents_;
    size_t statReads_ = 0;
    std::unordered_map<int64_t, Kept> kept_;
    std::unordered_set<int64_t> visited_;  // the members the last walk read
    std::string text_;  // the last file read, its storage reused
};

}  // namespace vorn
