// The process trees of a few roots read from a table whose parents are kept between reads: a
// fixture table shows what is read again and what is not, and the machine's own table that this
// test program's children count under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Platform/files/AtomicFile.h"
#include "Platform/system/ProcessParents.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct FixtureTable {
    test::TempDir dir{"vorn-proc"};
    // A stat line as the kernel writes it, with a name holding a blank and a parenthesis.
    void put(int64_t pid, int64_t parent, int64_t pages) {
        std::filesystem::create_directories(dir / std::to_string(pid));
        std::string line = std::to_string(pid) + " (a b) c) S " + std::to_string(parent);
        for (int field = 2; field < 21; ++field) line += " 0";
        line += " " + std::to_string(pages) + " 0 0\n";
        ASSERT_TRUE(writeFileAtomically(dir / (std::to_string(pid) + "/stat"), line));
    }
    void drop(int64_t pid) { std::filesystem::remove_all(dir / std::to_string(pid)); }
};

// The resident bytes of the listed processes among the nodes.
uint64_t bytesOf(const std::vector<ProcessTree::Node>& nodes, const std::vector<int64_t>& of) {
    uint64_t total = 0;
    for (const auto& n : nodes)
        if (std::find(of.begin(), of.end(), n.pid) != of.end()) total += n.residentBytes;
    return total;
}

std::vector<int64_t> pids(std::vector<ProcessTree::Node> nodes) {
    std::vector<int64_t> out;
    for (const auto& n : nodes) out.push_back(n.pid);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ProcessParents, ReadsOnlyNewProcessesAndTheTreesMembersAgain) {
    FixtureTable table;
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    // Two sessions (10 and 20), a grandchild under 10, and processes of no session.
    for (auto [pid, parent, pages] : std::vector<std::array<int64_t, 3>>{
             {1, 0, 1}, {10, 1, 100}, {11, 10, 20}, {12, 11, 3}, {20, 1, 50}, {30, 1, 7}, {31, 30, 7}})
        table.put(pid, parent, pages);
    ProcessParents reader(table.dir.path());

    auto nodes = reader.trees({10, 20});
    EXPECT_EQ(pids(nodes), (std::vector<int64_t>{10, 11, 12, 20}));
    EXPECT_EQ(bytesOf(nodes, {10, 11, 12}), 123 * page);
    EXPECT_EQ(bytesOf(nodes, {20}), 50 * page);
    EXPECT_EQ(reader.statReads(), 7u + 4u) << "every process once, the members again for their memory";

    // Nothing new: only the members are read.
    nodes = reader.trees({10, 20});
    EXPECT_EQ(reader.statReads(), 4u);

    // A new child of a member counts; memory changes show; an ended member leaves with its share.
    table.put(13, 10, 1000);
    table.put(20, 1, 60);
    table.drop(12);
    nodes = reader.trees({10, 20});
    EXPECT_EQ(pids(nodes), (std::vector<int64_t>{10, 11, 13, 20}));
    EXPECT_EQ(bytesOf(nodes, {10, 11, 13}), 1120 * page);
    EXPECT_EQ(bytesOf(nodes, {20}), 60 * page);
    EXPECT_EQ(reader.statReads(), 1u + 4u);

    // A member that moved to another parent (its own ended) leaves the tree, and so do its children.
    table.put(11, 1, 20);
    table.put(14, 11, 5);
    nodes = reader.trees({10});
    EXPECT_EQ(pids(nodes), (std::vector<int64_t>{10, 13}));

    // An unknown root, a table that cannot be listed, a stat line cut short: nothing, no crash.
    EXPECT_TRUE(reader.trees({99}).empty());
    ASSERT_TRUE(writeFileAtomically(table.dir / "13/stat", "13 (x) S 10 0"));
    EXPECT_EQ(pids(reader.trees({10})), (std::vector<int64_t>{10}));
    EXPECT_TRUE(ProcessParents(table.dir / "missing").trees({10}).empty());
}

// A table that lists each thread's children is walked down from the roots: only the members' stat
// files are opened, whatever else the table holds, and a child two threads list counts once.
TEST(ProcessParents, WalksDownTheChildrenListsAndOpensOnlyTheMembers) {
    FixtureTable table;
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    for (auto [pid, parent, pages] : std::vector<std::array<int64_t, 3>>{
             {1, 0, 1}, {10, 1, 100}, {11, 10, 20}, {12, 11, 3}, {20, 1, 50}, {30, 1, 7}})
        table.put(pid, parent, pages);
    auto children = [&](int64_t pid, int64_t tid, const std::string& list) {
        std::filesystem::create_directories(table.dir / (std::to_string(pid) + "/task/" + std::to_string(tid)));
        ASSERT_TRUE(writeFileAtomically(table.dir / (std::to_string(pid) + "/task/" + std::to_string(tid) + "/children"), list));
    };
    children(1, 1, "10 20 30 ");
    children(10, 10, "11 ");
    children(10, 15, "11 ");  // a second thread of 10 names the same child
    children(11, 11, "12 ");
    children(12, 12, "");
    children(20, 20, "");
    children(30, 30, "");
    ASSERT_TRUE(writeFileAtomically(table.dir / "30/stat", "not a stat line"));

    ProcessParents reader(table.dir.path());
    auto nodes = reader.trees({10, 20});
    EXPECT_EQ(pids(nodes), (std::vector<int64_t>{10, 11, 12, 20}));
    EXPECT_EQ(bytesOf(nodes, {10, 11, 12}), 123 * page);
    EXPECT_EQ(reader.statReads(), 4u) << "the members alone";

    // A member that ended under the read (its lists gone) is left out, with what it started.
    std::filesystem::remove_all(table.dir / "11/task");
    EXPECT_EQ(pids(reader.trees({10, 20})), (std::vector<int64_t>{10, 20}));
}

// This program's own table: a child it starts counts in its tree, and is gone once it ended.
TEST(ProcessParents, FollowsTheMachinesTable) {
    ProcessParents reader;
    const int64_t self = ::getpid();
    auto before = reader.trees({self});
    ASSERT_FALSE(before.empty());
    EXPECT_GT(bytesOf(before, {self}), 0u);

    pid_t child = 0;
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const auto withChild = pids(reader.trees({self}));
    EXPECT_TRUE(std::binary_search(withChild.begin(), withChild.end(), int64_t(child)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const auto after = pids(reader.trees({self}));
    EXPECT_FALSE(std::binary_search(after.begin(), after.end(), int64_t(child)));
}

// A tree read again and again (its files kept open between reads) sees a child started after the
// first read.
TEST(ProcessParents, ATreeReadAgainSeesItsNewChildren) {
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, feed[0], 0);
    posix_spawn_file_actions_addclose(&actions, feed[1]);
    pid_t shell = 0;
    const char* argv[] = {"sh", "-c", "while read line; do sleep 30 & done", nullptr};
    ASSERT_EQ(posix_spawnp(&shell, "sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(feed[0]);

    ProcessParents reader;
    EXPECT_EQ(pids(reader.trees({shell})), (std::vector<int64_t>{shell}));
    ASSERT_EQ(::write(feed[1], "go\n", 3), 3);
    std::vector<ProcessTree::Node> nodes;
    EXPECT_TRUE(test::eventually([&] { return (nodes = reader.trees({shell})).size() == 2; }));
    for (const auto& n : nodes) {
        if (n.pid == shell) EXPECT_GT(n.residentBytes, 0u);
        else {
            EXPECT_EQ(n.parent, shell);
            ::kill(pid_t(n.pid), SIGKILL);
        }
    }
    ::close(feed[1]);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    EXPECT_TRUE(reader.trees({shell}).empty());
}

// A tree larger than the members whose files are kept (a parallel build) is read whole every time,
// and keeps no more descriptors open than that bound allows.
TEST(ProcessParents, ALargeTreeKeepsABoundedNumberOfFilesOpen) {
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    const size_t members = ProcessParents::kKeptAtMost + 16;
    const std::string script = "i=0; while [ $i -lt " + std::to_string(members - 1) + " ]; do sleep 30 & i=$((i+1)); done; wait";
    pid_t shell = 0;
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    ASSERT_EQ(posix_spawnp(&shell, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ProcessParents reader;
    const auto before = openDescriptors();
    std::vector<ProcessTree::Node> nodes;
    EXPECT_TRUE(test::eventually([&] { return (nodes = reader.trees({shell})).size() == members; }));
    EXPECT_EQ(reader.trees({shell}).size(), members) << "read again, whole";
    EXPECT_LE(openDescriptors() - before, std::ptrdiff_t(2 * ProcessParents::kKeptAtMost));
    for (const auto& n : nodes)
        if (n.pid != shell) ::kill(pid_t(n.pid), SIGKILL);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
}

}  // namespace
}  // namespace vorn
