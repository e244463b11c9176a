/*
 * Checks the file layer: standard paths, atomic writes, stored preferences, file watching and the
 * clearing of leftover temporaries. The tests work on real files in temporary folders and read
 * results back from disk, often through a second object, so that values held only in memory cannot
 * pass. Watcher tests run a loop until the expected event bits have gathered or a time limit ends
 * the wait.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileWatcher.h"
#include "Platform/files/Paths.h"
#include "Platform/files/StaleTemporaries.h"
#include "Platform/files/UserDefaults.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// Replaces the content by default; pass std::ios::app to append. The stream is a temporary that
// closes at the end of the statement, so the text has reached the file before the next line runs.
void writeText(const std::string& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | mode) << text;
}

TEST(Paths, FollowHomeAndFallBackToThePasswordDatabase) {
    {
        test::ScopedEnv home("HOME", std::string("/tmp/somebody"));
        EXPECT_EQ(Paths::appSupport(), "/tmp/somebody/Library/Application Support/Vorn");
        EXPECT_EQ(Paths::logs(), "/tmp/somebody/Library/Logs/Vorn");
        EXPECT_EQ(Paths::caches(), "/tmp/somebody/Library/Caches/Vorn");
        EXPECT_EQ(Paths::configDir(), "/tmp/somebody/.config/vorn");
    }
    test::ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_FALSE(Paths::home().empty());
    // rfind with position 0 is a prefix test: the result is 0 only when the path starts with
    // "/tmp".
    EXPECT_NE(Paths::home().rfind("/tmp", 0), 0u) << "never a shared /tmp fallback";
}

TEST(AtomicFile, WritesWithModeReplacesAndKeepsTargetOnFailure) {
    test::TempDir dir;
    std::string path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, "one", {0600}));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file already has mode 0600, so the 0644 asked for here is ignored and only the content
    // changes.
    ASSERT_TRUE(writeFileAtomically(path, "two", {0644, true}));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "keepExistingMode keeps the old mode";
    EXPECT_EQ(readWholeFile(path).value(), "two");

    // Without a folder mode, missing parent folders are not created and the write fails with the
    // path in its message.
    auto refused = writeFileAtomically(dir / "missing/sub/file", "x");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("missing/sub/file"), std::string::npos);
    // The third option is the mode for missing parents, and giving it is what lets both levels be
    // created.
    ASSERT_TRUE(writeFileAtomically(dir / "made/sub/file", "x", {0644, false, 0700}));
    EXPECT_EQ(readWholeFile(dir / "made/sub/file").value(), "x");
    EXPECT_FALSE(readWholeFile(dir / "nope"));
    EXPECT_FALSE(readWholeFile(dir.path())) << "a folder is not read as a file";
}

TEST(UserDefaults, TypedValuesSurviveAReloadAndRemoveForgets) {
    test::TempDir dir;
    std::string path = dir / "Library/Preferences/prefs.json";
    {
        UserDefaults d(path);
        EXPECT_FALSE(d.contains("bridge.open"));
        EXPECT_TRUE(d.boolFor("remote.serve", true));
        d.setBool("bridge.open", true);
        d.setInteger("count", 42);
        d.setNumber("softVolume.level.abc", 0.25);
        d.setString("theme", "DASH/Night");
        d.setStringArray("remote.hosts", {"a", "b"});
        // JSON has no way to write NaN, and the key is expected to be absent after the reload.
        d.setNumber("bad", std::nan(""));
    }
    // A new object on the same path, so these values can only come from the file.
    UserDefaults d(path);
    EXPECT_EQ(d.boolValue("bridge.open"), true);
    EXPECT_EQ(d.integer("count"), 42);
    // An integer can also be read as a number, whereas reading it as a string below gives nothing.
    EXPECT_EQ(d.number("count"), 42.0);
    EXPECT_EQ(d.number("softVolume.level.abc"), 0.25);
    EXPECT_EQ(d.string("theme"), "DASH/Night");
    EXPECT_EQ(d.stringArray("remote.hosts"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(d.contains("bad"));
    EXPECT_EQ(d.string("count"), std::nullopt) << "a mistyped value reads as absent";
    d.remove("theme");
    // Read by another object while d is still alive, which shows that the removal is written at
    // once and not on destruction.
    EXPECT_FALSE(UserDefaults(path).contains("theme"));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserDefaults, DamagedFileIsMovedAsideNotLost) {
    test::TempDir dir;
    std::string path = dir / "prefs.json";
    writeText(path, "{not json");
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("x"));
    d.setBool("x", true);
    // The unreadable text is kept beside the file, so the new save does not destroy it.
    EXPECT_EQ(readWholeFile(path + ".damaged").value(), "{not json");
    EXPECT_EQ(UserDefaults(path).boolValue("x"), true);
}

TEST(UserDefaults, EachDamagedCopyKeepsItsOwnName) {
    test::TempDir dir;
    std::string path = dir / "prefs.json";
    // Three kinds of damage: cut-off JSON, valid JSON that is an array instead of an object, and a
    // bare word. Each round damages the same path again, so the copies would collide without the
    // numbered names checked below.
    for (std::string damage : {"{first", "[\"second\"]", "third"}) {
        writeText(path, damage);
        UserDefaults d(path);
        d.setBool("x", true);
    }
    EXPECT_EQ(readWholeFile(path + ".damaged").value_or(""), "{first");
    EXPECT_EQ(readWholeFile(path + ".damaged.1").value_or(""), "[\"second\"]");
    EXPECT_EQ(readWholeFile(path + ".damaged.2").value_or(""), "third");
}

TEST(UserDefaults, SettingsThatCannotBeReadAreNeverWrittenOver) {
    test::TempDir dir;
    std::string unreadable = dir / "unreadable.json", fifo = dir / "fifo.json", folder = dir / "folder.json";
    writeText(unreadable, "{\"theme\":\"Night\",\"bridge.open\":true}");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> paths{fifo, folder};
    // Permission bits do not stop root, so under root this file would load normally and the
    // expected write error would not occur.
    if (::geteuid() != 0) paths.push_back(unreadable);  // root reads every file
    for (const auto& path : paths) {
        UserDefaults d(path);
        d.setString("theme", "Coral");  // returns: a FIFO is never waited on
        EXPECT_EQ(d.string("theme"), "Coral") << path << ": the change lives on in memory";
        // The value is kept in memory while the failure is reported here, so a caller can tell
        // that it was not saved.
        EXPECT_NE(d.lastWriteError(), "") << path;
    }
    struct stat st{};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Access is restored only so that the test can read the file and compare it with what was
    // first written.
    ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
    EXPECT_EQ(readWholeFile(unreadable).value_or(""), "{\"theme\":\"Night\",\"bridge.open\":true}");
}

TEST(UserDefaults, WritesThroughASymbolicLink) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "dotfiles").c_str(), 0700), 0);
    writeText(dir / "dotfiles/prefs.json", "{\"bridge.open\":true}");
    // The target is relative to the link's own folder, so it must be resolved from there and not
    // from the working directory.
    ASSERT_EQ(::symlink("dotfiles/prefs.json", (dir / "prefs.json").c_str()), 0);
    {
        UserDefaults d(dir / "prefs.json");
        d.setString("theme", "Coral");
    }
    struct stat st{};
    ASSERT_EQ(::lstat((dir / "prefs.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    // Opened through the real path: the new value arrived in the target and the old one survived
    // beside it.
    UserDefaults again(dir / "dotfiles/prefs.json");
    EXPECT_EQ(again.boolValue("bridge.open"), true);
    EXPECT_EQ(again.string("theme"), "Coral");
}

struct Watching : ::testing::Test {
    test::TempDir dir;
    RunLoop loop;
    // Declared after the loop because it is constructed with it.
    FileWatcher watcher{loop};
    unsigned events = 0;
    int calls = 0;
    // Bits are gathered with OR because one change may be reported over several callbacks. A test
    // sets events to 0 before the next step, or an old bit would satisfy the wait at once.
    FileWatcher::Callback record() {
        return [this](unsigned e) {
            events |= e;
            ++calls;
        };
    }
    // Runs the loop in slices of 0.05 seconds for up to 5 seconds, until all wanted bits are
    // present. Additional bits do no harm.
    bool waitFor(unsigned wanted) {
        return test::eventually([&] { return (events & wanted) == wanted; }, 5.0, [&] { loop.runOnce(0.05); });
    }
};

TEST_F(Watching, ReportsWriteExtendDeleteAndEndsAfterDelete) {
    std::string path = dir / "vorn.toml";
    writeText(path, "a");
    auto id = watcher.watch(path, FileAll, record());
    ASSERT_TRUE(id);
    writeText(path, "bb", std::ios::app);
    EXPECT_TRUE(waitFor(FileWrite | FileExtend));
    events = 0;
    ::unlink(path.c_str());
    EXPECT_TRUE(waitFor(FileDelete));
    // Deletion ends a plain watch, so its id is no longer active. A followed path, tested further
    // down, outlives the deletion.
    EXPECT_FALSE(watcher.active(*id));
    EXPECT_FALSE(watcher.watch(dir / "absent", FileAll, record()));
}

TEST_F(Watching, ReportsRename) {
    std::string path = dir / "a.txt";
    writeText(path, "a");
    auto id = watcher.watch(path, FileRename | FileDelete, record());
    ASSERT_TRUE(id);
    ASSERT_EQ(::rename(path.c_str(), (dir / "b.txt").c_str()), 0);
    EXPECT_TRUE(waitFor(FileRename));
}

TEST_F(Watching, FolderWatchSeesEntriesComeAndGo) {
    auto id = watcher.watch(dir.path(), FileWrite, record());
    ASSERT_TRUE(id);
    // A new entry changes the folder itself, so it is reported as a write to the folder.
    writeText(dir / "new", "x");
    EXPECT_TRUE(waitFor(FileWrite));
}

TEST_F(Watching, FollowSurvivesSaveByRename) {
    std::string path = dir / "vorn.toml";
    writeText(path, "one");
    ASSERT_TRUE(watcher.follow(path, record()));
    // An editor saves by writing a new file and renaming it over the old one, twice.
    for (int round = 0; round < 2; ++round) {
        // The second round matters: it passes only if the watch has moved on to the file that the
        // first rename put in place.
        events = 0;
        std::string tmp = dir / ("vorn.toml.swp" + std::to_string(round));
        writeText(tmp, "two");
        ASSERT_EQ(::rename(tmp.c_str(), path.c_str()), 0);
        EXPECT_TRUE(waitFor(FileWrite)) << "round " << round;
    }
    // ... and a plain write to the new file is still seen.
    events = 0;
    writeText(path, "three", std::ios::app);
    EXPECT_TRUE(waitFor(FileWrite));
    // A file deleted and created again under the name is followed too.
    ::unlink(path.c_str());
    // The deletion must be seen before the file is created again, so that the write awaited next
    // belongs to the new file.
    EXPECT_TRUE(waitFor(FileDelete));
    events = 0;
    writeText(path, "four");
    EXPECT_TRUE(waitFor(FileWrite));
}

// What a kill during a save leaves beside a file: the temporaries named as a save names them go at a
// start, and nothing else in the folder does.
TEST(StaleTemporaries, OnlyTheTemporariesOfAnInterruptedSaveOfTheFileGo) {
    test::TempDir dir{"vorn-stale"};
    const std::string file = dir / "vorn.toml";
    ASSERT_TRUE(writeFileAtomically(file, "theme = \"Coral\"\n"));
    struct Entry {
        std::string name;
        bool removed;
    };
    const std::vector<Entry> entries = {
        {".vorn.toml.tmp.a1B2c3", true},      // a save killed between write and rename
        {".vorn.toml.tmp.Zz9900", true},
        {".vorn.toml.tmp.toolong", false},    // not the six characters a save adds
        {".vorn.toml.tmp.", false},
        {".vorn.tomlx.tmp.a1B2c3", false},    // another file's
        {".other.toml.tmp.a1B2c3", false},
        {"vorn.toml.tmp.a1B2c3", false},      // not hidden: not a save's
    };
    for (const auto& e : entries) std::ofstream(dir / e.name) << "half a file";
    // A folder and a link named as a save's temporary are not a save's and stay.
    ASSERT_EQ(::mkdir((dir / ".vorn.toml.tmp.dir123").c_str(), 0700), 0);
    // This name and the folder's above both end in six characters, so the name alone would match.
    // Only their type keeps them from being removed.
    ASSERT_EQ(::symlink(file.c_str(), (dir / ".vorn.toml.tmp.lnk123").c_str()), 0);

    // Counts the two matching regular files; the seven-character and the empty endings do not
    // qualify.
    EXPECT_EQ(removeStaleTemporaries(file), 2);
    for (const auto& e : entries) EXPECT_EQ(Paths::exists(dir / e.name), !e.removed) << e.name;
    EXPECT_TRUE(Paths::exists(dir / ".vorn.toml.tmp.dir123"));
    EXPECT_TRUE(Paths::exists(dir / ".vorn.toml.tmp.lnk123"));
    EXPECT_EQ(readWholeFile(file).value_or(""), "theme = \"Coral\"\n") << "the file itself was touched";
    // Nothing left to remove, and a folder that is not there is no error.
    EXPECT_EQ(removeStaleTemporaries(file), 0);
    EXPECT_EQ(removeStaleTemporaries(dir / "missing/vorn.toml"), 0);
}

}  // namespace
}  // namespace vorn
