// The staged attachments: whole copies in the outbox up to 100 MiB, removed with their chip, handed to
// a send and put back in front when it fails, and old copies pruned.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "Vorn/tiles/messages/MessagesOutbox.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

// Stages real files and follows their copies through the outbox. stageFile() copies a file and
// lists the copy, and take() empties the list and hands the paths to a send. The send then ends in
// putBack(), which lists them again, or in sent(), which forgets their names. Sources and HOME are
// separate temporary folders, and `home` must be declared before `env`, which reads its path.
struct MessagesOutboxTest : ::testing::Test {
    test::TempDir home{"vorn-outbox"};
    test::ScopedEnv env{"HOME", home.path()};
    test::TempDir files{"vorn-outbox-src"};

    std::string file(const std::string& name, off_t size = 3) {
        const std::string path = files / name;
        { std::ofstream touch(path); }
        // truncate() does not create a file, hence the stream above, closed by its own block. The
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(::truncate(path.c_str(), size), 0);  // sparse: no real 100 MiB written
        return path;
    }
};

TEST_F(MessagesOutboxTest, StagingStopsAtOneHundredMebibytes) {
    MessagesOutbox outbox;
    struct Case {
        std::string name;
        off_t size;
        std::optional<std::string> problem;
    };
    // 104,857,600 is 100 x 1,048,576 and still allowed; one byte more is refused. The message
    // carries the file's name in capitals. A size of -1 marks a path where no file is created.
    const std::vector<Case> cases = {{"exact.mov", 104857600, std::nullopt},
                                     {"big.bin", 104857601, "BIG.BIN IS OVER 100 MB"},
                                     {"note", 3, std::nullopt},
                                     {"gone.png", -1, "GONE.PNG IS OVER 100 MB"}};
    for (const auto& c : cases) {
        const std::string path = c.size < 0 ? files / c.name : file(c.name, c.size);
        const size_t before = outbox.staged().size();
        EXPECT_EQ(outbox.stageFile(path), c.problem) << c.name;
        // The list grows exactly when no problem is reported, so a refused file leaves no entry
        // behind.
        EXPECT_EQ(outbox.staged().size() > before, !c.problem) << c.name;
    }
    const auto& staged = outbox.staged();
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_EQ(staged[1].substr(staged[1].size() - 1), ".") << "no extension: the name ends in a dot";
    EXPECT_EQ(staged[0].substr(staged[0].size() - 4), ".mov");
    EXPECT_EQ(std::filesystem::path(staged[0]).parent_path(), MessagesOutbox::path());
    // A copy of the path, because `staged` refers to the live list and unstage() removes this
    // entry from it.
    const std::string first = staged[0];
    EXPECT_TRUE(outbox.unstage(0));
    EXPECT_FALSE(std::filesystem::exists(first)) << "the copy goes with its chip";
    EXPECT_EQ(outbox.staged().size(), 1u);
    // An index past the end is refused and reported as false.
    EXPECT_FALSE(outbox.unstage(5));
}

TEST_F(MessagesOutboxTest, AFailedSendsCopiesComeBackInFrontUnderTheirOwnNames) {
    MessagesOutbox outbox;
    outbox.stageFile(file("one.png"));
    outbox.stageFile(file("two.mov"));
    // Taking empties the list but keeps the original names, so nameOf() still answers while the
    // send is under way.
    const auto sent = outbox.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(outbox.empty());
    EXPECT_NE(std::filesystem::path(sent[0]).filename(), "one.png") << "the copy has a name of its own";
    EXPECT_EQ(outbox.nameOf(sent[0]), "one.png") << "the provider is told the file's own name";

    outbox.stageFile(file("three.jpg"));  // staged while the send was on its way
    // The returned copies go before what was staged meanwhile and keep their order: one, two,
    // three.
    outbox.putBack(sent);
    ASSERT_EQ(outbox.staged().size(), 3u);
    EXPECT_EQ(outbox.staged()[0], sent[0]);
    EXPECT_EQ(outbox.staged()[1], sent[1]);
    EXPECT_EQ(outbox.nameOf(outbox.staged()[2]), "three.jpg");

    outbox.sent(sent);
    // With the name forgotten, nameOf() falls back to the file name of the copy itself.
    EXPECT_EQ(outbox.nameOf(sent[1]), std::filesystem::path(sent[1]).filename().string())
        << "a sent copy's name is forgotten";
}

TEST_F(MessagesOutboxTest, CopiesOlderThanADayArePruned) {
    MessagesOutbox outbox;
    outbox.stageFile(file("old.png"));
    outbox.stageFile(file("new.png"));
    const std::string old = outbox.staged()[0], fresh = outbox.staged()[1];
    // prune() is given the time, so a fixed moment serves and file times are set back from it. A
    // day is 86,400 s: the first copy is one second past that, the second an hour old.
    const double now = 2'000'000'000;
    const struct utimbuf dayAndMore {static_cast<time_t>(now - 86401), static_cast<time_t>(now - 86401)};
    const struct utimbuf hourAgo {static_cast<time_t>(now - 3600), static_cast<time_t>(now - 3600)};
    ASSERT_EQ(::utime(old.c_str(), &dayAndMore), 0);
    ASSERT_EQ(::utime(fresh.c_str(), &hourAgo), 0);
    MessagesOutbox::prune(now);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

}  // namespace
}  // namespace vorn
