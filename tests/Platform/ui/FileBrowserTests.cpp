// Revealing a file: the file manager on the session bus is asked to show it selected (ShowItems with
// the file's URI); where none owns the name, none answers in time, or there is no bus, the folder is
// opened instead, and the main loop never waits for the bus meanwhile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/URLOpener.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/BusStub.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

// What the stub offers on the bus: both methods take a list of URIs and a startup string, which is
// the shape of the arguments checked below.
const char* fileManagerInterface = R"(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
</interface></node>)";

// Runs each reveal against a private session bus and a fake xdg-open that notes its arguments.
// Members are initialised in the order declared, before the constructor's body: the directory
// precedes the bus that lives in it, the bus precedes the variable holding its address, and PATH
// is narrowed to the fake's directory after the bus was made.
class FileBrowserReveal : public UiTest {
protected:
    FileBrowserReveal() {
        const std::string opener = bin / "xdg-open";
        // The script appends, so a second opening would add a second line. It can run under the
        // narrowed PATH because the shell is named by its full path and echo is built into it.
        std::ofstream(opener) << "#!/bin/sh\necho \"$@\" >> '" << (bin / "ran") << "'\n";
        ::chmod(opener.c_str(), 0755);
        FileBrowser::reset();
    }
    // Empty also when the script has not run, since the file does not exist until then.
    std::string ran() const { return readWholeFile(bin / "ran").value_or(""); }
    // Reveals `path` and turns the loop until it was shown; the outcome.
    std::optional<FileBrowser::Reveal> reveal(const std::string& path) {
        std::optional<FileBrowser::Reveal> outcome;
        FileBrowser::reveal(path, [&](const FileBrowser::Reveal& r) { outcome = r; });
        // The callback must not fire from within reveal itself; it comes from a later turn of the
        // loop.
        EXPECT_FALSE(outcome) << "answered before the loop turned";
        // If the limit passes without an answer, the result stays empty, which the callers assert
        // against.
        eventually([&] { return outcome.has_value(); }, 20, [&] { loop().runOnce(0.05); });
        return outcome;
    }

    TempDir dir{"vorn-reveal"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    TempDir bin{"vorn-reveal-bin"};
    ScopedEnv path{"PATH", bin.path()};
    ScopedEnv allow{"VORN_OPEN_URLS", "1"};
    const std::string file = dir / "notes and plans.txt";
};

TEST_F(FileBrowserReveal, TheFileManagerShowsTheFileSelected) {
    ASSERT_TRUE(bus.started());
    BusStub fileManager(bus.address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                        fileManagerInterface);
    ASSERT_TRUE(fileManager.owned());
    const auto outcome = reveal(file);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->shown, FileBrowser::Shown::selected) << outcome->why;
    ASSERT_EQ(fileManager.calls().size(), 1u);
    EXPECT_EQ(fileManager.calls()[0].member, "ShowItems");
    // Spaces are escaped as %20 while the slashes stay, and the startup string is empty.
    EXPECT_EQ(fileManager.calls()[0].arguments, "(['file://" + dir.path() + "/notes%20and%20plans.txt'], '')");
    EXPECT_EQ(ran(), "") << "the folder is not opened as well";
    ASSERT_EQ(FileBrowser::reveals().size(), 1u);
    EXPECT_EQ(FileBrowser::reveals()[0].shown, FileBrowser::Shown::selected);
}

TEST_F(FileBrowserReveal, WithoutAFileManagerInTimeTheFolderOpens) {
    ASSERT_TRUE(bus.started());
    struct Case {
        const char* what;
        bool silentOwner;
        std::optional<std::string> address;  // none: the test's bus
    };
    const Case cases[] = {
        {"nobody owns the name", false, std::nullopt},
        {"the owner never answers", true, std::nullopt},
        {"no session bus at all", false, "unix:path=" + (dir / "no-bus")},
    };
    for (const auto& c : cases) {
        std::optional<BusStub> silent;
        // Lives for one row: leaving the loop's body destroys the stub, so the next row starts
        // without this owner.
        if (c.silentOwner) {
            silent.emplace(bus.address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           fileManagerInterface);
            silent->setSilent(true);
        }
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address.value_or(bus.address()));
        // Without this, the line written in the previous row would satisfy the check below before
        // the opener had run.
        std::filesystem::remove(bin / "ran");
        const auto outcome = reveal(file);
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(outcome->shown, FileBrowser::Shown::folderOpened) << c.what;
        EXPECT_FALSE(outcome->why.empty()) << c.what;
        // The opener is a separate process and may write after the outcome is known, so its output
        // is polled for.
        EXPECT_TRUE(eventually([&] { return ran() == dir.path() + "\n"; }, 10)) << c.what << ": " << ran();
        if (silent) {
            // The request did arrive, so this row covers an owner that stays silent rather than a
            // name nobody owns.
            EXPECT_EQ(silent->calls().size(), 1u) << c.what;
        }
    }
}

// With no file manager and nowhere to open the folder, the reveal is not shown, and the person is told
// why in a sentence naming what is missing; a reveal that was shown tells nothing.
TEST_F(FileBrowserReveal, NotShownTheNoticeSaysWhatIsMissing) {
    ASSERT_TRUE(bus.started());
    struct Case {
        const char* what;
        const char* openURLs;
        bool opener;
        FileBrowser::Shown shown;
        std::string notice;
    };
    // No row has a file manager, so the outcome depends on the setting and the opener. The first
    // row has an opener and still fails, which ties its notice to the setting alone.
    const Case cases[] = {
        {"no desktop to open the folder on", "0", true, FileBrowser::Shown::notShown,
         "Not shown: no file manager, and no desktop session to open the folder on"},
        {"no opener installed", "1", false, FileBrowser::Shown::notShown,
         "Not shown: no file manager, and xdg-open is not installed (xdg-utils)"},
        {"the folder opened instead", "1", true, FileBrowser::Shown::folderOpened, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv open("VORN_OPEN_URLS", c.openURLs);
        // A directory that was never created, so the search for xdg-open finds nothing.
        ScopedEnv searched("PATH", c.opener ? bin.path() : (dir / "no-programs"));
        const auto outcome = reveal(file);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->shown, c.shown);
        EXPECT_EQ(outcome->notice, c.notice);
        std::vector<std::string> told;
        FileBrowser::revealOrTell(file, [&](const std::string& notice) { told.push_back(notice); });
        // This second reveal adds its own record, pending at first; the last record is watched
        // because revealOrTell hands back no outcome.
        ASSERT_TRUE(eventually([&] { return FileBrowser::reveals().back().shown != FileBrowser::Shown::pending; }, 20,
                               [&] { loop().runOnce(0.05); }));
        EXPECT_EQ(told, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    }
}

}  // namespace
}  // namespace vorn::test
