/*
 * Builds a throwaway folder of files with set ages and checks by return count and by what is left
 * on disk which ones a prune removes. A second part points HOME at an empty folder and checks
 * where the paste folder lands.
 */
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/PasteFolder.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace vorn {
namespace {

using namespace std::chrono;

// Sets access and modified time alike by splitting nanoseconds since the epoch into whole seconds
// and the rest. A failed ASSERT leaves only this helper; the test runs on.
void touch(const std::string& path, system_clock::time_point modified) {
    timespec times[2];
    const auto ns = duration_cast<nanoseconds>(modified.time_since_epoch()).count();
    times[0] = times[1] = timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(PasteCache, PruneDeletesOnlyOldSavedPastes) {
    test::TempDir dir{"vorn-pastes"};
    const system_clock::time_point now = system_clock::now();
    const auto old = now - hours(24 * 8);
    ASSERT_TRUE(writeFileAtomically(dir / "vorn-paste-20260101-000000-old.md", "old\n"));
    ASSERT_TRUE(writeFileAtomically(dir / "vorn-paste-20260101-000000.png", "png"));
    ASSERT_TRUE(writeFileAtomically(dir / "vorn-paste-fresh.txt", "fresh\n"));
    ASSERT_TRUE(writeFileAtomically(dir / "notes-old.md", "keep\n"));
    ASSERT_TRUE(Paths::makeDirectories(dir / "vorn-paste-folder"));
    touch(dir / "vorn-paste-20260101-000000-old.md", old);
    touch(dir / "vorn-paste-20260101-000000.png", old);
    // Old enough to go but without the vorn-paste- prefix, so it has to stay. The folder below has
    // both prefix and age and stays because it is no file.
    touch(dir / "notes-old.md", old);
    touch(dir / "vorn-paste-folder", old);
    touch(dir / "vorn-paste-fresh.txt", now - hours(24 * 6));

    // Eight days is past the limit and six days is within it.
    EXPECT_EQ(PasteFolder::prune(dir.path(), PasteCache::keep, now), 2);
    EXPECT_FALSE(Paths::exists(dir / "vorn-paste-20260101-000000-old.md"));
    EXPECT_FALSE(Paths::exists(dir / "vorn-paste-20260101-000000.png"));
    EXPECT_TRUE(Paths::exists(dir / "vorn-paste-fresh.txt"));
    EXPECT_TRUE(Paths::exists(dir / "notes-old.md"));
    EXPECT_TRUE(Paths::isDirectory(dir / "vorn-paste-folder"));
    // Nothing is left to delete, and a folder that does not exist counts as zero too.
    EXPECT_EQ(PasteFolder::prune(dir.path(), PasteCache::keep, now), 0);
    EXPECT_EQ(PasteFolder::prune(dir / "missing", PasteCache::keep, now), 0);
}

TEST(PasteCache, FolderLivesInTheCaches) {
    test::TempDir home{"vorn-home"};
    test::ScopedEnv env{"HOME", home.path()};
    EXPECT_EQ(PasteFolder::path(), home.path() + "/Library/Caches/Vorn/pastes");
    EXPECT_TRUE(Paths::isDirectory(PasteFolder::path()));
}

}  // namespace
}  // namespace vorn
