/*
 * Checks that SessionLedgerStore writes a ledger to disk and reads it back, sets a damaged file
 * aside while keeping the entries it can still read, and does not repeat its log line for a second
 * failed save. Each test works under a temporary HOME, from which the fixture builds the expected
 * paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/SessionLedgerStore.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/SessionLedgerFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct SessionLedgerStoreTest : ::testing::Test {
    // The order of these members matters: env and support are built from home, and file from
    // support.
    test::TempDir home{"vorn-ledger"};
    test::ScopedEnv env{"HOME", home.path()};
    std::string support = home.path() + "/Library/Application Support/Vorn";
    std::string file = support + "/session-ledger.json";
    void SetUp() override { Log::resetForTesting(); }
    void TearDown() override { Log::resetForTesting(); }

    static SessionLedger sample() {
        SessionLedger l;
        l.update({{"s-1", "/w/a", "A", "Title", 10}, {"s-2", "/w/b", "B", std::nullopt, 11}}, 100, std::nullopt);
        // The second update leaves out s-2 and gives s-1 no title, so the saved ledger covers a
        // session that has dropped out as well as one still present.
        l.update({{"s-1", "/w/a", "A", std::nullopt, 10}}, 105, std::nullopt);
        return l;
    }
    std::string logText() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(SessionLedgerStoreTest, SavesBeforeTheFolderExistsAndLoadsBack) {
    ASSERT_FALSE(Paths::exists(support));
    SessionLedgerStore store;
    EXPECT_EQ(SessionLedgerStore::path(), file);
    EXPECT_TRUE(store.load().entries.empty());  // no file yet
    ASSERT_TRUE(store.save(sample()));
    struct stat st{};
    ASSERT_EQ(::stat(support.c_str(), &st), 0);
    // The mask drops the file type bits; only the owner may enter the folder that save() created.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A new store has no memory of the save, so equality here shows that the data came from the
    // file.
    EXPECT_EQ(SessionLedgerStore().load(), sample());
}

TEST_F(SessionLedgerStoreTest, DamagedFileIsMovedAsideAndGoodEntriesKept) {
    SessionLedgerStore store;
    ASSERT_TRUE(store.save(sample()));
    std::string text = readWholeFile(file).value();
    // Cut the file inside its last entry, as a crash during a plain write would.
    ASSERT_TRUE(writeFileAtomically(file, text.substr(0, text.size() - 20)));
    SessionLedger loaded = store.load();
    EXPECT_EQ(loaded.entries.size(), 1u);
    // The entry before the cut must come back unchanged, not merely be present.
    EXPECT_EQ(loaded.entries.at("s-1"), sample().entries.at("s-1"));
    EXPECT_FALSE(Paths::exists(file));
    EXPECT_TRUE(Paths::exists(file + ".bad"));
    EXPECT_NE(logText().find("session ledger"), std::string::npos);

    // A second damaged file does not overwrite the first one set aside.
    ASSERT_TRUE(writeFileAtomically(file, "{"));
    EXPECT_TRUE(store.load().entries.empty());
    EXPECT_TRUE(Paths::exists(file + ".bad.1"));
    // The first damaged file still holds its own text, so the second went to the next free name.
    EXPECT_EQ(readWholeFile(file + ".bad").value(), text.substr(0, text.size() - 20));
}

TEST_F(SessionLedgerStoreTest, FailedWriteIsLoggedOnceUntilASaveSucceeds) {
    // A plain file where the folder should be makes every save fail.
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/Library"));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Application Support", "x"));
    SessionLedgerStore store;
    EXPECT_FALSE(store.save(sample()));
    EXPECT_FALSE(store.save(sample()));
    std::string log = logText();
    size_t first = log.find("cannot save");
    ASSERT_NE(first, std::string::npos);
    // Searching on from just after the first match shows that the second failed save added no
    // line.
    EXPECT_EQ(log.find("cannot save", first + 1), std::string::npos);
}

}  // namespace
}  // namespace vorn
