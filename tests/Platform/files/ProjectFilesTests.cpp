/*
 * Runs the project file operations on real files in a temporary folder and checks both the answer
 * given and what is left on disk. The cases centre on refusal: a name already taken, a dangling
 * link or a missing parent must give an error and leave the existing content as it was. Links are
 * looked at from both sides, as entries listed by their own type and as paths followed to a real
 * folder. Trash is tested with the environment pointed into the temporary folder, so its files and
 * info records can be read back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Platform/files/Paths.h"
#include "Platform/files/ProjectFiles.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/files/Trash.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. stat
// follows links, so a link would report its target's mode.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ProjectFiles, ListingTypesAndFolderIdentityThroughLinks) {
    test::TempDir dir;
    ASSERT_TRUE(Paths::makeDirectories(dir / "sub"));
    test::writeText(dir / "f", "x");
    // A relative target is resolved from the link's own folder, so this reaches dir/sub whatever
    // the working directory is.
    ASSERT_EQ(::symlink("sub", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "broken").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    auto listed = ProjectFiles::list(dir.path());
    ASSERT_TRUE(listed);
    std::map<std::string, ProjectFiles::EntryType> types;
    // Collecting into a map makes the check independent of listing order, while the whole-map
    // comparison still fails on an extra entry such as "." or "..".
    for (const auto& e : *listed) types[e.name] = e.type;
    using T = ProjectFiles::EntryType;
    EXPECT_EQ(types, (std::map<std::string, T>{{"sub", T::folder}, {"f", T::file}, {"link", T::link},
                                                {"broken", T::link}, {"pipe", T::other}}));
    EXPECT_FALSE(ProjectFiles::list(dir / "missing"));

    auto sub = ProjectFiles::folderIdentity(dir / "sub");
    auto link = ProjectFiles::folderIdentity(dir / "link");
    ASSERT_TRUE(sub && link);
    // Inode numbers are unique only within one device, so the pair together says that both paths
    // reach the same folder.
    EXPECT_EQ(sub->inode, link->inode);
    EXPECT_EQ(sub->device, link->device);
    EXPECT_FALSE(ProjectFiles::folderIdentity(dir / "broken"));
    EXPECT_FALSE(ProjectFiles::folderIdentity(dir / "f"));
}

TEST(ProjectFiles, CreateNewNeverReplacesAndSetsTheModeWholly) {
    test::TempDir dir;
    // This umask would cut 0755 down to 0700 if the mode were only handed to open. It belongs to
    // the whole process, so it is put back right after the call.
    const mode_t old = ::umask(077);
    EXPECT_EQ(ProjectFiles::createNew(dir / "run.sh", "#!/bin/sh\n", 0755), ProjectFiles::CreateOutcome::created);
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "run.sh"), 0755u);
    EXPECT_EQ(ReadOnlyFile::readRegular(dir / "run.sh").value_or(""), "#!/bin/sh\n");
    EXPECT_EQ(ProjectFiles::createNew(dir / "run.sh", "other", 0644), ProjectFiles::CreateOutcome::exists);
    EXPECT_EQ(ReadOnlyFile::readRegular(dir / "run.sh").value_or(""), "#!/bin/sh\n");
    ASSERT_EQ(::symlink("target", (dir / "dangling").c_str()), 0);
    EXPECT_EQ(ProjectFiles::createNew(dir / "dangling", "x", 0644), ProjectFiles::CreateOutcome::exists)
        << "a dangling link is not followed to create its target";
    EXPECT_FALSE(Paths::exists(dir / "target"));
    // A missing parent must not be reported as a taken name: callers can tell failed from exists.
    EXPECT_EQ(ProjectFiles::createNew(dir / "no/such/folder", "x", 0644), ProjectFiles::CreateOutcome::failed);
}

TEST(ProjectFiles, RenameNeverReplaces) {
    test::TempDir dir;
    test::writeText(dir / "a.txt", "a");
    test::writeText(dir / "b.txt", "b");
    auto refused = ProjectFiles::renameNoReplace(dir / "a.txt", dir / "b.txt");
    ASSERT_FALSE(refused);
    // The exists flag separates a taken destination from other failures; the missing source
    // further down fails with it false.
    EXPECT_TRUE(refused.error().exists);
    EXPECT_EQ(ReadOnlyFile::readRegular(dir / "b.txt").value_or(""), "b");
    EXPECT_TRUE(ProjectFiles::renameNoReplace(dir / "a.txt", dir / "c.txt"));
    EXPECT_FALSE(Paths::exists(dir / "a.txt"));
    EXPECT_EQ(ReadOnlyFile::readRegular(dir / "c.txt").value_or(""), "a");
    auto missing = ProjectFiles::renameNoReplace(dir / "gone", dir / "d");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().exists);
    EXPECT_TRUE(ProjectFiles::makeFolder(dir / "new"));
    EXPECT_FALSE(ProjectFiles::makeFolder(dir / "new"));
    // Only the last part is made: with no x, making x/y fails.
    EXPECT_FALSE(ProjectFiles::makeFolder(dir / "x/y"));
}

TEST(ProjectFiles, ResolvedPathFollowsLinksOfTheExistingPart) {
    test::TempDir dir;
    ASSERT_TRUE(Paths::makeDirectories(dir / "real/inner"));
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "via").c_str()), 0);
    char base[PATH_MAX];
    // The temporary folder may itself lie behind a link, so the expected paths start from its real
    // location.
    ASSERT_TRUE(::realpath(dir.path().c_str(), base));
    const std::string root = base;
    EXPECT_EQ(ProjectFiles::resolvedPath(dir / "via/inner"), root + "/real/inner");
    // via becomes real, and the part that does not exist yet is appended unchanged.
    EXPECT_EQ(ProjectFiles::resolvedPath(dir / "via/not/yet"), root + "/real/not/yet");
    EXPECT_EQ(ProjectFiles::resolvedPath(dir / "via/../via/inner/.."), root + "/real");
}

TEST(ProjectFiles, TrashKeepsTheItemAndWhereItCameFrom) {
    test::TempDir dir;
    // With HOME here and no value for XDG_DATA_HOME, the trash lies in .local/share/Trash under
    // the temporary folder, not in that of whoever runs the test.
    test::ScopedEnv home("HOME", dir.path());
    test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    ASSERT_TRUE(Paths::makeDirectories(dir / "p/folder"));
    test::writeText(dir / "p/a b.txt", "one");
    auto first = Trash::move(dir / "p/a b.txt");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, "a b.txt");
    test::writeText(dir / "p/a b.txt", "two");
    auto second = Trash::move(dir / "p/a b.txt");
    ASSERT_TRUE(second) << second.error();
    // The number that keeps the second item apart goes before the extension, so the file keeps its
    // type.
    EXPECT_EQ(*second, "a b 2.txt");
    EXPECT_FALSE(Paths::exists(dir / "p/a b.txt"));
    const std::string trash = dir / ".local/share/Trash";
    EXPECT_EQ(ReadOnlyFile::readRegular(trash + "/files/a b 2.txt").value_or(""), "two");
    auto info = ReadOnlyFile::readRegular(trash + "/info/a b.txt.trashinfo").value_or("");
    // The space is written as %20 while the slashes stay. The check stops at the date, which
    // differs on each run.
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + dir.path() + "/p/a%20b.txt\nDeletionDate=")) << info;
    EXPECT_TRUE(Trash::move(dir / "p/folder"));
    EXPECT_TRUE(Paths::isDirectory(trash + "/files/folder"));
    EXPECT_FALSE(Trash::move(dir / "p/missing"));
}

}  // namespace
}  // namespace vorn
