/*
 * Reads ordinary and odd files through ReadOnlyFile and its companions, and checks which are
 * refused and with what kind of error. The fixture builds a small text file, a FIFO, a link and a
 * file one byte over the cap anew for each test. Whole reads, reads at an offset and link targets
 * are then tried on that same set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/ReadOnlyFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using Kind = FileReadError::Kind;

struct OddFiles : ::testing::Test {
    test::TempDir dir;
    void SetUp() override {
        std::ofstream(dir / "small", std::ios::binary) << "one\ntwo\n";
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("small", (dir / "link").c_str()), 0);
        std::ofstream big(dir / "big", std::ios::binary);
        // Seeking before writing one byte gives a size of 1048576 + 1, just over the cap used
        // below, without writing the megabyte before it.
        big.seekp(1 << 20);
        big << "x";
    }
};

TEST_F(OddFiles, OnlyRegularFilesWithinTheCapAreRead) {
    struct Case {
        std::string path;
        FollowLinks links;
        std::optional<Kind> refused;  // nothing: read
    } cases[] = {
        {dir / "small", FollowLinks::no, std::nullopt},
        {dir / "link", FollowLinks::yes, std::nullopt},
        {dir / "link", FollowLinks::no, Kind::notRegular},
        {dir / "missing", FollowLinks::yes, Kind::missing},
        {dir / "small/below", FollowLinks::yes, Kind::missing},
        {dir.path(), FollowLinks::yes, Kind::notRegular},
        {dir / "fifo", FollowLinks::yes, Kind::notRegular},  // returns at once, never waits for a writer
        {"/dev/zero", FollowLinks::yes, Kind::notRegular},
        {dir / "big", FollowLinks::yes, Kind::tooLarge},
    };
    for (const auto& c : cases) {
        auto text = ReadOnlyFile::readRegular(c.path, 1 << 20, c.links);
        if (!c.refused) {
            EXPECT_EQ(text.value_or("<refused>"), "one\ntwo\n") << c.path;
            continue;
        }
        ASSERT_FALSE(text) << c.path;
        EXPECT_EQ(text.error().kind, *c.refused) << c.path << ": " << text.error().text;
        EXPECT_NE(text.error().text.find(c.path), std::string::npos) << "the refusal names the path";
    }
    // The cap is inclusive: a file of exactly that many bytes is read whole.
    EXPECT_EQ(readWholeFile(dir / "big", (1 << 20) + 1).value_or("").size(), (1u << 20) + 1);
    EXPECT_FALSE(readWholeFile(dir / "fifo"));
}

TEST_F(OddFiles, UnreadableFilesAreRefusedAsUnreadable) {
    // Root passes the permission check whatever the mode bits say, so the refusal could not be
    // produced.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_EQ(::chmod((dir / "small").c_str(), 0), 0);
    auto text = ReadOnlyFile::readRegular(dir / "small");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, Kind::unreadable);
}

TEST_F(OddFiles, PositionedReadsAndSize) {
    auto file = ReadOnlyFile::at(dir / "small");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isRegular());
    EXPECT_EQ(file->size(), 8u);
    std::string out = ">";
    // From offset 4 of 8 bytes only 4 remain, so asking for 100 gives 4. They are appended after
    // the ">" already in out; a read past the end adds nothing and returns 0.
    EXPECT_EQ(file->readAt(4, 100, out), 4u);
    EXPECT_EQ(out, ">two\n");
    EXPECT_EQ(file->readAt(100, 4, out), 0u);

    auto fifo = ReadOnlyFile::at(dir / "fifo");
    ASSERT_TRUE(fifo) << "a FIFO opens without a writer";
    EXPECT_FALSE(fifo->isRegular());
    EXPECT_EQ(fifo->size(), std::nullopt);
}

TEST_F(OddFiles, LinkTargetsAsStored) {
    // The answer is the text held in the link, not a resolved path; what is not a link has none.
    EXPECT_EQ(readLink(dir / "link"), "small");
    EXPECT_EQ(readLink(dir / "small"), std::nullopt);
    EXPECT_EQ(readLink(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace vorn
