/*
 * Runs AppConfig against a real vorn.toml in a throwaway home, on a run loop whose manual clock
 * moves only when a test advances it. Tests put text on disk or call a writer, let the loop
 * deliver the file events and run out the debounce, then compare the effective configuration, the
 * bytes of the file, the log and the recorded change calls. Two paths are kept apart: an outside
 * edit reaches the configuration through the watcher and is announced by onChange, while a
 * writer's own edit is adopted at once and not announced. Text that cannot be read or resolved
 * must leave both the file and the last good configuration as they were. HOME, the log and the
 * standard defaults are shared by the whole process, so they are set up afresh around the tests.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "VornCore/config/DefaultConfigText.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A fixture that cannot be read comes back as a marker text, so the comparison fails with a value
// that names the cause.
std::string fixture(const std::string& name) {
    return readWholeFile(std::string(VORN_FIXTURES_DIR) + "/config/" + name).value_or("<missing fixture>");
}

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". The needle must not be empty, or it would match at each position.
size_t occurrences(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// The order of the members matters: env and dir need home, loop needs clock, path needs dir.
// Destruction runs the other way, so config goes before the loop it was given.
struct AppConfigTest : ::testing::Test {
    test::TempDir home{"vorn-cfg"};
    // In force for the fixture's whole life, so that folders AppConfig makes under the home, such
    // as Pictures/Vorn, land in the temporary one.
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::string dir = home.path() + "/.config/vorn";
    std::string path = dir + "/vorn.toml";
    std::unique_ptr<AppConfig> config;
    std::vector<VornConfig> changes;
    // The displays hook reads this at the time of the call. A test changes the vector first and
    // then calls environmentChanged() to have it noticed.
    std::vector<DisplayFacts> screens;

    // The hooks are set before any test calls bootstrap(), so the first resolve already sees the
    // made-up host, model and displays instead of those of the machine.
    void SetUp() override {
        Log::resetForTesting();
        UserDefaults::resetStandard();
        config = std::make_unique<AppConfig>(path, loop);
        config->onChange = [this](const VornConfig& c) { changes.push_back(c); };
        config->hostName = [] { return std::string("Studio"); };
        config->model = [] { return std::string("Mac15,9"); };
        config->displays = [this] { return screens; };
    }
    // The writer table also calls this by hand between its cases. It does not empty changes,
    // screens or the home folder, so a case there must not leave a change call behind and has to
    // write its own starting file.
    void TearDown() override {
        config.reset();
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }
    // A missing log reads as empty, which lets a test count zero occurrences before anything is
    // logged.
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
    // The marker keeps an unreadable file apart from one that is merely empty.
    std::string file() { return readWholeFile(path).value_or("<unreadable>"); }
    // The file is there before bootstrap(), so the template is not written and the given text is
    // what gets resolved.
    void startWith(const std::string& text) {
        ASSERT_TRUE(Paths::makeDirectories(dir));
        test::writeText(path, text);
        config->bootstrap();
    }
    // Delivers the file events that are waiting, then lets the debounce run out.
    void settle() {
        // Draining comes first because delivery of the events arms the debounce timer. Advancing
        // the clock before that would spend the time with no timer to fire.
        loop.drain();
        loop.advance(0.25);
    }
    // An editor's save: a new file written beside the old one and renamed over it.
    void saveByRename(const std::string& text) {
        // The temporary file sits in the same folder, so the rename stays on one file system and
        // swaps the name in one step. The watched folder sees the write as well as the rename,
        // which makes one save a burst of events.
        std::string tmp = dir + "/.vorn.toml.swp";
        test::writeText(tmp, text);
        ASSERT_EQ(::rename(tmp.c_str(), path.c_str()), 0);
    }
};

TEST_F(AppConfigTest, FirstLaunchCreatesTheFileFromTheTemplate) {
    // The older settings must be in the defaults before bootstrap(), which carries them into the
    // new file.
    UserDefaults::standard().setString("theme", "Ember");
    UserDefaults::standard().setBool("tvOn", true);
    UserDefaults::standard().setStringArray("exemptApps", {"com.b.app", "com.a.app"});
    config->bootstrap();
    // The exempt apps were stored as b, a and are expected as a, b: the list is written sorted,
    // whatever order the defaults held.
    std::string expected = DefaultConfigText::build("Ember", true, {"com.a.app", "com.b.app"});
    EXPECT_EQ(file(), expected);
    EXPECT_EQ(occurrences(log(), "config: created " + path + " (theme/tv/exempt migrated from defaults)"), 1u);
    EXPECT_EQ(config->effective(), *VornConfig::resolve(expected, config->env()));
    EXPECT_EQ(config->effective().themeName, "Ember");
    EXPECT_EQ(config->lastGoodText(), expected);
    EXPECT_TRUE(Paths::isDirectory(home.path() + "/Pictures/Vorn"));
    // The configuration found at launch is read from effective(); onChange reports only what
    // differs later.
    EXPECT_TRUE(changes.empty());
}

TEST_F(AppConfigTest, SaveByRenameGivesOneReloadAndTheNewFileIsWatched) {
    startWith("[gaps]\ninner = 4\n");
    ASSERT_EQ(config->effective().gapsInner, 4);
    saveByRename("[gaps]\ninner = 5\n");
    // Delivers the events without moving the clock, so the timer is armed but cannot fire yet.
    loop.drain();
    EXPECT_EQ(loop.timerCount(), 1u) << "one debounced reload for the whole burst";
    // Stops just short of the 0.25 s debounce; the further 0.01 s below completes it.
    loop.advance(0.24);
    EXPECT_TRUE(changes.empty());
    loop.advance(0.01);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].gapsInner, 5);
    EXPECT_EQ(config->effective().gapsInner, 5);

    // A watch tied to the old file would miss this write, since the rename put a different file at
    // the path.
    test::writeText(path, "[gaps]\ninner = 6\n");  // in place, into the renamed-in file
    settle();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(config->effective().gapsInner, 6);
    // A long wait with no new write shows that no timer is left over to reload again.
    loop.advance(5);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(AppConfigTest, InvalidSaveIsLoggedOnceAndTheLastGoodConfigStays) {
    startWith("[gaps]\ninner = 4\n");
    saveByRename("[gaps]\ninner = 4\nouter\n");
    settle();
    const std::string warning = "config: vorn.toml:3: expected key = value \u2014 keeping the last good config";
    EXPECT_EQ(occurrences(log(), warning), 1u);
    EXPECT_EQ(config->effective().gapsInner, 4);
    EXPECT_TRUE(changes.empty());

    test::writeText(path, "[gaps]\ninner = 4\nouter\n");  // saved again unchanged
    settle();
    EXPECT_EQ(occurrences(log(), warning), 1u);

    // This text parses but has the wrong type of value, so the message names the key instead of a
    // line. It differs from the text refused before, so it is reported anew.
    test::writeText(path, "[gaps]\ninner = 4\nouter = \"x\"\n");
    settle();
    EXPECT_EQ(occurrences(log(), "config: vorn.toml: gaps.outer: expected a number \u2014 keeping the last good config"), 1u);

    // The change is measured from the last good value 4, not from the refused texts in between.
    test::writeText(path, "[gaps]\ninner = 7\n");
    settle();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].gapsInner, 7);
}

TEST_F(AppConfigTest, SameTextTwiceResolvesOnce) {
    startWith("[gaps]\ninner = 4\n");
    test::writeText(path, "[gaps]\ninner = 8\n");
    settle();
    test::writeText(path, "[gaps]\ninner = 8\n");
    settle();
    EXPECT_EQ(changes.size(), 1u);
    // A new text that resolves to the same configuration is adopted without a change call.
    test::writeText(path, "[gaps]\ninner = 8 # same\n");
    settle();
    EXPECT_EQ(changes.size(), 1u);
    // The last good text follows the file even when onChange stays silent, because only the
    // comment differs and the resolved values are equal.
    EXPECT_EQ(config->lastGoodText(), "[gaps]\ninner = 8 # same\n");
}

TEST_F(AppConfigTest, InvalidFileAtLaunchKeepsDefaultsUntilFixed) {
    // 500 lies outside 0 to 100. With no earlier good text to fall back on, effective() stays a
    // default VornConfig and lastGoodText() stays empty.
    startWith("[tv]\nvolume = 500\n");
    EXPECT_EQ(config->effective(), VornConfig());
    EXPECT_FALSE(config->lastGoodText());
    EXPECT_EQ(occurrences(log(), "config: vorn.toml: tv.volume: expected a number 0\u2013100"), 1u);
    screens = {DisplayFacts{1, 0, 0, 0, std::nullopt, "", true}};
    config->environmentChanged();  // nothing to re-resolve
    EXPECT_TRUE(changes.empty());
}

// One row of the writer table: a label for failure messages, the call to make, and the fixture the
// whole file must equal afterwards.
struct WriterCase {
    const char* name;
    std::function<AppConfig::Saved(AppConfig&)> write;
    const char* after;
};

TEST_F(AppConfigTest, WritersEditLinesOfTheUsersFile) {
    const WriterCase cases[] = {
        {"root theme", [](AppConfig& c) { return c.setString("theme", "name", "Slate"); }, "user.theme-name.toml"},
        {"quoted key", [](AppConfig& c) { return c.set("gaps", "inner", "6"); }, "user.gaps-inner.toml"},
        {"zip", [](AppConfig& c) { return c.setString("weather", "zip", "02139"); }, "user.weather-zip.toml"},
        {"remove panel", [](AppConfig& c) { return c.removePanel("NOTES"); }, "user.remove-panel.toml"},
        {"rule", [](AppConfig& c) { return c.setRule("com.apple.Terminal", "centre"); }, "user.set-rule.toml"},
        {"append panel", [](AppConfig& c) { return c.appendPanel("WIKI", "https://wiki.example/?q=\"x\""); },
         "user.append-panel.toml"},
        {"new section", [](AppConfig& c) { return c.setStringArray("exempt", "apps", {"com.a", "com.b"}); },
         "user.exempt-apps.toml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new AppConfig and an empty log. The framework has already run SetUp
        // once, so the first pass simply does it again.
        TearDown();
        SetUp();
        startWith(fixture("user.toml"));
        // The starting fixture must resolve, or the rows would be editing a file that was never
        // accepted.
        ASSERT_TRUE(config->lastGoodText());
        auto saved = c.write(*config);
        ASSERT_TRUE(saved) << saved.error();
        // Comparing the whole file, not just the edited key, shows that the user's comments,
        // spacing and order survive.
        EXPECT_EQ(file(), fixture(c.after));
        // The writer records its own text as seen, so the reload that its file event causes finds
        // nothing new.
        EXPECT_EQ(config->seenText(), fixture(c.after));
        EXPECT_EQ(config->effective(), *VornConfig::resolve(fixture(c.after), config->env()));
        settle();  // the watcher's reload of our own write does nothing
        EXPECT_TRUE(changes.empty());
    }
}

TEST_F(AppConfigTest, WritersOnTheTemplate) {
    config->bootstrap();
    std::string before = file();
    ASSERT_TRUE(config->setString("weather", "zip", "02139"));
    EXPECT_EQ(config->effective().weatherZip, "02139");
    std::string expected = before;
    // The 8 characters replaced are zip = "" with its two spaces and two quotes. Everything else
    // must match the template exactly.
    expected.replace(expected.find("zip = \"\""), 8, "zip = \"02139\"");
    EXPECT_EQ(file(), expected);

    // set() takes the value as TOML source, so the quotes belong to the argument; setString() adds
    // them itself.
    ASSERT_TRUE(config->set("theme", "name", "\"Ember\""));
    EXPECT_NE(file().find("\nname = \"Ember\"\n"), std::string::npos);
    EXPECT_EQ(file().find("# Horizon | Classic"), std::string::npos) << "the palette comment went with the old line";

    ASSERT_TRUE(config->set("perf", "motion", "\"low\""));
    // The 23 characters are two line breaks, [perf], a line break and the 14 of motion = "low". A
    // missing section is appended after a blank line, here with no line break at the end.
    EXPECT_EQ(file().substr(file().size() - 23), "\n\n[perf]\nmotion = \"low\"");
    EXPECT_EQ(config->effective().motion, MotionLevel::low);

    ASSERT_TRUE(config->setRule("com.x", "float"));
    // The second call for the same bundle must replace the first block, not add another that
    // competes with it.
    ASSERT_TRUE(config->setRule("com.x", "tall"));
    std::string text = file();
    EXPECT_EQ(occurrences(text, "bundle = \"com.x\""), 1u);
    const std::string tail = "\"low\"\n\n[[rule]]\nbundle = \"com.x\"\naction = \"tall\"\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "one rule block, at the end";
    // One rule was in the file already, so the new one is at index 1.
    ASSERT_EQ(config->effective().rules.size(), 2u);
    EXPECT_EQ(config->effective().rules[1].action.kind, VornConfig::RuleAction::Kind::tall);
    EXPECT_EQ(occurrences(log(), "config: rule com.x \u2192 tall"), 1u);

    std::string unchanged = file();
    // Removing a panel that does not exist counts as success and leaves the file untouched.
    ASSERT_TRUE(config->removePanel("NOBODY"));
    EXPECT_EQ(file(), unchanged);
    ASSERT_TRUE(config->removePanel("CLAUDE"));
    ASSERT_EQ(config->effective().panels.size(), 1u);
    EXPECT_EQ(config->effective().panels[0].name, "MESSAGES\u00b7G");
    EXPECT_TRUE(changes.empty());
}

TEST_F(AppConfigTest, StringValuesAreEscapedOrRefused) {
    startWith("");
    // Quote, backslash, tab and line break all have TOML escapes, so the value must come back from
    // the file unchanged.
    const std::string odd = "a \"quoted\" C:\\path\twith\nbreak";
    ASSERT_TRUE(config->setString("messages", "provider", odd));
    EXPECT_EQ(config->effective().messagesProvider, odd);
    ASSERT_TRUE(config->appendPanel("P\"1", "u\\2"));
    // The first [[panel]] in the file replaces the built-in panels instead of joining them.
    EXPECT_EQ(config->effective().panels, (std::vector<VornConfig::Panel>{{"P\"1", "u\\2"}}));
    // The name is given unescaped although the file holds it escaped, so the two must be compared
    // by value.
    ASSERT_TRUE(config->removePanel("P\"1"));
    EXPECT_EQ(config->effective().panels, VornConfig::defaultPanels()) << "no [[panel]] left: the defaults";
    ASSERT_TRUE(config->setRule("com.q\"x", "float"));
    ASSERT_TRUE(config->setRule("com.q\"x", "tall"));
    ASSERT_EQ(config->effective().rules.size(), 1u);
    EXPECT_EQ(config->effective().rules[0].bundle, "com.q\"x");

    std::string before = file();
    // A carriage return is refused, while the tab and line break above were accepted.
    auto refused = config->setString("weather", "zip", "021\r39");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "config: [weather] zip not saved \u2014 the value holds a control character");
    EXPECT_FALSE(config->setStringArray("exempt", "apps", {"ok", "bad\x1b"}));
    // The byte 0xff cannot occur in UTF-8, so writing it would make the whole file unreadable to
    // the next load.
    EXPECT_FALSE(config->appendPanel("x", "\xff"));
    // set() inserts its value as it stands, so a line break would let it open a table of its own.
    EXPECT_FALSE(config->set("tv", "on", "true\n[x]"));
    EXPECT_EQ(file(), before);
    // One line for each of the four refused calls above.
    EXPECT_EQ(occurrences(log(), " not saved \u2014 "), 4u);
}

TEST_F(AppConfigTest, ChangeThatWouldBreakAValidFileIsNotSaved) {
    // Valid as it stands: tv is a plain root value. Adding a [tv] table would make the name mean
    // two things.
    startWith("tv = 1\n");
    auto saved = config->set("tv", "on", "true");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(),
              "config: [tv] on not saved \u2014 the file would no longer read (vorn.toml:4: 'tv' is both a table and a value)");
    EXPECT_EQ(file(), "tv = 1\n");
    EXPECT_EQ(occurrences(log(), saved.error()), 1u);
    EXPECT_FALSE(config->effective().tvOn);
    // A rule action the model refuses would break the file too.
    EXPECT_FALSE(config->setRule("com.x", "dock"));
    EXPECT_EQ(file(), "tv = 1\n");
}

TEST_F(AppConfigTest, UnreadableFileIsNeverReplaced) {
    ASSERT_TRUE(Paths::makeDirectories(path));  // something that exists at the path but cannot be read
    // An unreadable path is not taken for a missing file, so no template is written over it.
    config->bootstrap();
    EXPECT_EQ(occurrences(log(), "config: cannot read " + path), 1u);
    EXPECT_FALSE(config->setString("weather", "zip", "1"));
    EXPECT_FALSE(config->setRule("com.x", "float"));
    EXPECT_FALSE(config->appendPanel("A", "b"));
    EXPECT_FALSE(config->removePanel("A"));
    EXPECT_TRUE(Paths::isDirectory(path));
    // Each writer reads the file first and gives up when that fails. These lines do not add to the
    // count of the plain "config: cannot read" line, because the writer's own label stands between
    // the two parts.
    EXPECT_EQ(occurrences(log(), " not saved \u2014 cannot read " + path), 4u);
    config->reload(AppConfig::ReloadCause::fileChanged);
    EXPECT_EQ(occurrences(log(), "config: cannot read " + path), 1u) << "the same fault is reported once by reload";
}

TEST_F(AppConfigTest, FifoInPlaceOfTheFileNeverHangs) {
    ASSERT_TRUE(Paths::makeDirectories(dir));
    // An ordinary open for reading waits on a FIFO until somebody opens it for writing, which here
    // would never happen.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    config->bootstrap();  // returns: nothing waits for a writer on the FIFO
    EXPECT_EQ(occurrences(log(), "config: cannot read " + path), 1u);
    EXPECT_FALSE(config->set("gaps", "inner", "4"));
    ASSERT_TRUE(::unlink(path.c_str()) == 0);

    // A FIFO renamed over a good file while running: the run loop goes on with the last good config.
    test::writeText(path, "[gaps]\ninner = 4\n");
    settle();
    ASSERT_EQ(config->effective().gapsInner, 4);
    std::string fifo = dir + "/.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::rename(fifo.c_str(), path.c_str()), 0);
    settle();
    EXPECT_EQ(config->effective().gapsInner, 4);
    // The good read in between ended the first fault, so the second is reported again although its
    // text is the same.
    EXPECT_EQ(occurrences(log(), "config: cannot read " + path), 2u);
}

TEST_F(AppConfigTest, FileOverTheLimitIsRefusedWithTheLastGoodConfigKept) {
    startWith("[gaps]\ninner = 4\n");
    // The setting stands at the front, so a reader that merely cut the text at the limit would
    // show 9. The text around the filler brings the file 19 bytes over.
    const std::string huge = "[gaps]\ninner = 9\n#" + std::string(AppConfig::kLargestFile, 'x') + "\n";
    test::writeText(path, huge);
    settle();
    EXPECT_EQ(occurrences(log(), "config: " + path + " is too large (over 1024 KiB) \u2014 keeping the last good config"),
              1u);
    EXPECT_EQ(config->effective().gapsInner, 4);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(config->set("gaps", "inner", "5"));
    EXPECT_EQ(file().size(), huge.size()) << "a file too large to read is never replaced";
    // The 19 bytes around the filler and the 40 taken off it put this file 21 bytes under the
    // limit.
    test::writeText(path, "[gaps]\ninner = 6\n#" + std::string(AppConfig::kLargestFile - 40, 'x') + "\n");
    settle();
    EXPECT_EQ(config->effective().gapsInner, 6) << "a file at the limit is read";
}

TEST_F(AppConfigTest, WritersWriteThroughALinkedFile) {
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/dotfiles"));
    test::writeText(home.path() + "/dotfiles/vorn.toml", "[gaps]\ninner = 4\n");
    ASSERT_TRUE(Paths::makeDirectories(dir));
    // The target is relative to the link's own folder: two levels up from .config/vorn is the
    // home.
    ASSERT_EQ(::symlink("../../dotfiles/vorn.toml", path.c_str()), 0);
    config->bootstrap();
    ASSERT_TRUE(config->set("gaps", "inner", "5"));
    struct stat st{};
    // lstat looks at the link itself; stat would follow it. Renaming a new file over the path
    // would have turned the link into a plain file and left the one in dotfiles stale.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readWholeFile(home.path() + "/dotfiles/vorn.toml").value_or(""), "[gaps]\ninner = 5\n");
}

TEST_F(AppConfigTest, FileThatIsNotUTF8IsNeverReplaced) {
    startWith("[gaps]\ninner = 3\n");
    // 0xe9 is an accented e in Latin-1, but in UTF-8 it starts a longer sequence that the quote
    // after it breaks.
    const std::string latin1 = "[theme]\nname = \"Caf\xe9\"\n";
    test::writeText(path, latin1);
    settle();
    EXPECT_EQ(occurrences(log(), "config: " + path + " is not valid UTF-8 \u2014 keeping the last good config"), 1u);
    EXPECT_EQ(config->effective().gapsInner, 3);
    auto saved = config->set("gaps", "inner", "4");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "config: [gaps] inner not saved \u2014 " + path + " is not valid UTF-8");
    EXPECT_EQ(file(), latin1);
    // The same bytes again raise a new file event, yet the fault is not logged a second time.
    test::writeText(path, latin1);
    settle();
    EXPECT_EQ(occurrences(log(), "is not valid UTF-8 \u2014 keeping"), 1u);
}

TEST_F(AppConfigTest, FailedDiskWriteIsReportedAndNotAdopted) {
    // The place of ~/.config is taken by a plain file: the folder cannot be made, nothing written.
    test::writeText(home.path() + "/.config", "not a folder");
    config->bootstrap();
    EXPECT_EQ(occurrences(log(), "config: could not create " + path), 1u);
    EXPECT_EQ(occurrences(log(), "config: created"), 0u);
    EXPECT_EQ(occurrences(log(), "config: cannot watch " + dir), 1u);
    auto saved = config->setString("weather", "zip", "02139");
    ASSERT_FALSE(saved);
    // Only the start is compared, because the rest is the reason for the failure.
    EXPECT_EQ(saved.error().rfind("config: [weather] zip not saved \u2014 ", 0), 0u) << saved.error();
    // Neither the configuration nor the seen text moves on when the write fails, so memory does
    // not claim a value the disk lacks.
    EXPECT_EQ(config->effective().weatherZip, "");
    EXPECT_FALSE(config->seenText());
}

TEST_F(AppConfigTest, DisplayChangesReapplyProfiles) {
    // The first display gets the key builtin; the second gets vms: with its three numbers, 1552,
    // 41001 and 77.
    screens = {DisplayFacts{1, 0, 0, 0, std::nullopt, "", true}, DisplayFacts{2, 1552, 41001, 77, std::nullopt, "LG", false}};
    startWith(
        "[gaps]\ninner = 4\n"
        "[[profile]]\nmatch = { displays = [\"vms:1552:41001:77\"] }\ngaps = { inner = 12 }\n"
        "[[profile]]\nmatch = { local_host_name = \"studio\", model = \"Mac15*\", display_count = 2 }\n"
        "chrome = { bar_height = 30 }\n");
    // Both profiles match. The host name is compared without regard to case, Mac15* covers Mac15,9
    // and the count is 2, so one sets the gap to 12 and the other the bar height to 30.
    EXPECT_EQ(config->env(), (ConfigEnv{"Studio", "Mac15,9", 2, {"builtin", "vms:1552:41001:77"}}));
    EXPECT_EQ(config->effective().gapsInner, 12);
    EXPECT_EQ(config->effective().barHeight, 30);

    screens.pop_back();  // the monitor is unplugged
    // With one display left neither profile matches: the gap returns to the file's 4 and the bar
    // height to its default of 36.
    config->environmentChanged();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].gapsInner, 4);
    EXPECT_EQ(changes[0].barHeight, 36);
    config->environmentChanged();
    EXPECT_EQ(changes.size(), 1u) << "no change, no call";
}

TEST_F(AppConfigTest, TwinMonitorsGetTheirOwnKeysForProfiles) {
    // Two monitors of one model with the same serial: the first keeps the plain key, the second can
    // be matched by its own.
    screens = {DisplayFacts{1, 1552, 41001, 77, std::nullopt, "LG", false},
               DisplayFacts{2, 1552, 41001, 77, std::nullopt, "LG", false}};
    startWith("[[profile]]\nmatch = { displays = [\"vms:1552:41001:77:2\"] }\ngaps = { inner = 12 }\n");
    // The second twin's key is the shared one with :2 added, so the profile above applies only
    // while both are attached.
    EXPECT_EQ(config->env().displays, (std::vector<std::string>{"vms:1552:41001:77", "vms:1552:41001:77:2"}));
    EXPECT_EQ(config->effective().gapsInner, 12);
}

TEST_F(AppConfigTest, WallpaperFolderIsStockedFromDownloadsOnce) {
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/Downloads"));
    // Two names from the known set and one stranger: only the two may be taken, which is the count
    // in the log.
    test::writeText(home.path() + "/Downloads/" + AppConfig::wallpaperSet()[0], "jpeg");
    test::writeText(home.path() + "/Downloads/" + AppConfig::wallpaperSet()[3], "jpeg");
    test::writeText(home.path() + "/Downloads/other.jpg", "jpeg");
    startWith("[wallpaper]\ndir = \"~/Walls\"\n");
    EXPECT_TRUE(Paths::exists(home.path() + "/Walls/" + AppConfig::wallpaperSet()[0]));
    EXPECT_FALSE(Paths::exists(home.path() + "/Walls/other.jpg"));
    EXPECT_EQ(occurrences(log(), "wallpaper: stocked " + home.path() + "/Walls with 2 image(s) from ~/Downloads"), 1u);
    config->migrateWallpapers();  // the folder holds pictures now
    EXPECT_EQ(occurrences(log(), "wallpaper: stocked"), 1u);
}

// The instance the application shares belongs to the main loop and the home in force: a process
// that installs another loop and home after it was first made (as each test does) gets one that
// reads that home's file and watches it on that loop.
TEST(AppConfigShared, FollowsTheMainLoopAndTheHomeInForce) {
    // The three values differ from each other and from the starting 3, so an instance left over
    // from an earlier pass would show.
    for (int inner : {4, 7, 9}) {
        SCOPED_TRACE("inner " + std::to_string(inner));
        test::TempDir home{"vorn-cfg"};
        test::ScopedEnv env{"HOME", home.path()};
        RunLoop loop{std::make_shared<ManualClock>()};
        // The main loop and the home must be in place before shared() is asked for, since they
        // decide which instance it returns.
        RunLoop::setMain(&loop);
        Log::resetForTesting();
        UserDefaults::resetStandard();
        const std::string path = home.path() + "/.config/vorn/vorn.toml";
        ASSERT_TRUE(Paths::makeDirectories(home.path() + "/.config/vorn"));
        test::writeText(path, "[gaps]\ninner = 3\n");

        AppConfig& shared = AppConfig::shared();
        EXPECT_EQ(shared.url(), path);
        shared.bootstrap();
        // The 3 comes from this pass's file; the earlier home ended with another value.
        EXPECT_EQ(shared.effective().gapsInner, 3);
        test::writeText(path, "[gaps]\ninner = " + std::to_string(inner) + "\n");
        loop.drain();
        loop.advance(0.25);
        EXPECT_EQ(AppConfig::shared().effective().gapsInner, inner) << "the file is watched on this loop";

        // The loop is local to this pass, so the main pointer is cleared before it goes out of
        // scope and would dangle.
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }
}

}  // namespace
}  // namespace vorn
