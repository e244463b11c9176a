// The wallpaper on a simulated desk of two displays: picture order, the first cycle's position, the
// interval floor, a shrinking folder, wild stored positions, a refusing display, and the picture drawn
// as the display's background.
#include <gtest/gtest.h>

#include <climits>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskRenderer.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "Vorn/weather/Wallpaper.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// The wallpaper keeps to its own defaults file in the temporary home. Loop and defaults are
// declared before it, so they are built first and outlive it.
struct WallpaperTest : ::testing::Test {
    TempDir home{"vorn-wall"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    std::shared_ptr<Desk> desk = std::make_shared<Desk>(loop);
    UserDefaults defaults{home / "defaults.json"};
    Wallpaper wallpaper{loop, defaults};
    std::vector<std::string> shown;
    std::string folder = home / "Pictures/Vorn";

    WallpaperTest() {
        // HOME already points to the temporary home here, since members are built before this body
        // runs; the log is read back from there.
        Log::resetForTesting();
        Desk::install(desk);
        DeskDisplay a, b;
        a.frame = CGRect(0, 0, 400, 300);
        b.frame = CGRect(400, 0, 400, 300);
        desk->setDisplays({a, b});
        Paths::makeDirectories(folder);
        wallpaper.onCycle = [this](const std::string& name) { shown.push_back(name); };
    }
    ~WallpaperTest() override {
        // This body runs before the members are destroyed, so the desk is uninstalled while it and
        // the loop still exist.
        Desk::install(nullptr);
        Log::resetForTesting();
    }
    // Writes PNG data whatever the extension says, which is enough for tests that go by file name.
    // It returns void because ASSERT_TRUE needs that, and a failure leaves only this helper, not
    // the test.
    void picture(const std::string& name, Color colour = Color::black()) {
        Bitmap pixels(8, 8);
        pixels.fill(colour);
        ASSERT_TRUE(pixels.writePNG(Paths::join(folder, name)));
    }
    // Bare file names in display order, with "" for a display that has no picture set.
    std::vector<std::string> pictures() {
        std::vector<std::string> out;
        for (const auto& d : desk->displays()) out.push_back(Paths::fileName(d.desktopPicture));
        return out;
    }
};

TEST_F(WallpaperTest, OrderFirstCycleAndEveryDisplay) {
    // Three of the four files count: the extension is matched without regard to case, while the
    // text file and the subfolder are left out. The order is A.jpg, a.JPG, b.png.
    for (const char* name : {"b.png", "A.jpg", "a.JPG", "notes.txt"}) picture(name);
    Paths::makeDirectories(Paths::join(folder, "sub"));
    wallpaper.configure("~/Pictures/Vorn", std::nullopt);
    EXPECT_EQ(wallpaper.dirPath, folder);
    ASSERT_EQ(wallpaper.images.size(), 3u);
    EXPECT_EQ(Paths::fileName(wallpaper.images[0]), "A.jpg");
    EXPECT_EQ(Paths::fileName(wallpaper.images[2]), "b.png");
    EXPECT_TRUE(pictures() == (std::vector<std::string>{"", ""})) << "configuring changes no picture";
    wallpaper.cycle();
    // With nothing stored the position counts as 0, and the cycle moves on before it shows: (0 +
    // 1) mod 3 = 1, which is a.JPG. The new position is what gets stored.
    EXPECT_EQ(pictures(), (std::vector<std::string>{"a.JPG", "a.JPG"})) << "the first cycle shows position 1";
    EXPECT_EQ(shown, std::vector<std::string>{"a"});
    EXPECT_EQ(defaults.integer("wallpaperIndex"), 1);
    EXPECT_NE(readWholeFile(Log::url()).value_or("").find("wallpaper \u2192 a"), std::string::npos);
}

TEST_F(WallpaperTest, OnePictureEmptyFolderAndShrinking) {
    wallpaper.configure(folder, std::nullopt);
    wallpaper.cycle();
    // An empty folder still reports to onCycle, with a fixed text in place of a name.
    EXPECT_EQ(shown, std::vector<std::string>{"NO IMAGES"});
    EXPECT_NE(readWholeFile(Log::url()).value_or("").find("wallpaper: no images in " + folder), std::string::npos);
    picture("only.png");
    // No configure in between: the cycle reads the folder again and finds the new file. With one
    // picture, (0 + 1) mod 1 = 0, so it shows that one.
    wallpaper.cycle();
    EXPECT_EQ(shown.back(), "only");
    picture("x.png");
    picture("y.png");
    // Position 2 is y.png while there are three pictures; removing that file leaves the stored
    // position past the end.
    defaults.setInteger("wallpaperIndex", 2);
    FileSystem::remove(Paths::join(folder, "y.png"));
    wallpaper.cycle();
    EXPECT_EQ(shown.back(), "x") << "position 2 of two pictures wraps: 2 + 1 mod 2 = 1";
}

TEST_F(WallpaperTest, WildStoredPositionsStayInRange) {
    for (const char* name : {"a.png", "b.png", "c.png"}) picture(name);
    wallpaper.configure(folder, std::nullopt);
    // The next position must be a true modulus, without overflow, for three pictures. -1 gives 0.
    // -5 gives -4, which is 2 modulo 3, where the C++ remainder would be -1. INT64_MAX leaves 1,
    // so the next is 2, but adding 1 before reducing would overflow. INT64_MIN also counts as 1
    // modulo 3 and gives 2.
    const std::pair<int64_t, const char*> cases[] = {{-1, "a"}, {-5, "c"}, {INT64_MAX, "c"}, {INT64_MIN, "c"}};
    for (const auto& [stored, want] : cases) {
        defaults.setInteger("wallpaperIndex", stored);
        wallpaper.cycle();
        EXPECT_EQ(shown.back(), want) << stored;
    }
}

TEST_F(WallpaperTest, TimerNeedsFiveSecondsAndRestartsOnConfigure) {
    picture("a.png");
    picture("b.png");
    // Just under the floor of 5 s: no timer is made, and the interval is not raised to 5.
    wallpaper.configure(folder, 4.9);
    EXPECT_FALSE(wallpaper.timed());
    loop.advance(20);
    EXPECT_TRUE(shown.empty());
    wallpaper.configure(folder, 5);
    EXPECT_TRUE(wallpaper.timed());
    loop.advance(4);
    // The first countdown would end 1 s from now. After the restart, 4 s pass without a cycle, and
    // the cycle comes at 5 s, 9 s after the first configure.
    wallpaper.configure(folder, 5);  // restarts the countdown
    loop.advance(4);
    EXPECT_TRUE(shown.empty());
    loop.advance(1);
    EXPECT_EQ(shown.size(), 1u);
    // No interval means no timer: 60 s would otherwise bring twelve more cycles.
    wallpaper.configure(folder, std::nullopt);
    loop.advance(60);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(WallpaperTest, ARefusingDisplayKeepsItsPictureAndThePictureIsDrawn) {
    auto displays = desk->displays();
    // displays() is copied here, so the change takes effect only when the list is set again.
    displays[1].refusesDesktopPicture = true;
    desk->setDisplays(displays);
    picture("red.png", Color::rgb(1, 0, 0));
    wallpaper.configure(folder, std::nullopt);
    wallpaper.cycle();
    // One refusal does not stop the cycle: the other display is still dressed.
    EXPECT_EQ(pictures(), (std::vector<std::string>{"red.png", ""}));
    EXPECT_EQ(shown, std::vector<std::string>{"red"}) << "the cycle still reports the name";
    std::string png = home / "display.png";
    ASSERT_TRUE(DeskRenderer::renderDisplay(*desk, desk->displays()[0].id, png, 1));
    auto image = Image::load(png);
    ASSERT_TRUE(image);
    // The display is 400 by 300 and drawn at scale 1, so this is its centre. The picture is one
    // plain colour, so the check does not depend on how it is fitted, only on its covering this
    // point.
    Color centre = image->bitmap().pixel(200, 150);
    EXPECT_GT(centre.red, 0.9);
    EXPECT_LT(centre.green, 0.1);
}

TEST_F(WallpaperTest, ADisplayConnectedLaterTakesThePictureShownOnTheOthers) {
    picture("a.png");
    picture("b.png");
    wallpaper.configure(folder, std::nullopt);
    auto displays = desk->displays();
    DeskDisplay later, refusing;
    later.frame = CGRect(800, 0, 400, 300);
    refusing.frame = CGRect(1200, 0, 400, 300);
    refusing.refusesDesktopPicture = true;
    // Adds to the displays present at the time of the call and returns the new one's screen, the
    // last in the list.
    auto withNew = [&](const DeskDisplay& extra) {
        auto now = desk->displays();
        now.push_back(extra);
        desk->setDisplays(now);
        return NSScreen::screensOf(*desk).back();
    };
    wallpaper.dress(withNew(later));
    EXPECT_EQ(pictures(), (std::vector<std::string>{"", "", ""})) << "before any cycle there is no picture to share";
    // Back to the two displays as they were before any picture was set, so the next newcomer is
    // again the third.
    desk->setDisplays(displays);
    wallpaper.cycle();
    // Dressing gives the newcomer b.png, the picture at position (0 + 1) mod 2 = 1 that the cycle
    // put on the others, and does not move on to the next.
    wallpaper.dress(withNew(later));
    EXPECT_EQ(pictures(), (std::vector<std::string>{"b.png", "b.png", "b.png"}));
    EXPECT_EQ(defaults.integer("wallpaperIndex"), 1) << "dressing a display moves no position";
    EXPECT_EQ(shown.size(), 1u) << "and announces nothing";
    wallpaper.dress(withNew(refusing));
    EXPECT_EQ(pictures().back(), "") << "a refusing display keeps its own";
}

TEST_F(WallpaperTest, AfterARestartADisplayConnectedLaterTakesThePictureAnEarlierRunSet) {
    picture("a.png");
    picture("b.png");
    wallpaper.configure(folder, std::nullopt);
    wallpaper.cycle();
    // Taken after the cycle, so both entries carry b.png and setting them again keeps that picture
    // on the displays.
    const auto displays = desk->displays();
    auto withNew = [&](std::vector<DeskDisplay> now) {
        DeskDisplay later;
        later.frame = CGRect(800, 0, 400, 300);
        now.push_back(later);
        desk->setDisplays(now);
        return NSScreen::screensOf(*desk).back();
    };
    // A new run has set no picture yet; the displays still show the one the last run set.
    Wallpaper next{loop, defaults};
    // This instance never cycles, so it has no picture of its own to hand on. It can take the
    // displays' current one because that lies in the configured folder.
    next.configure(folder, std::nullopt);
    next.dress(withNew(displays));
    EXPECT_EQ(pictures(), (std::vector<std::string>{"b.png", "b.png", "b.png"}));

    // A picture from elsewhere on the displays is not copied.
    const std::string foreign = home / "elsewhere.png";
    Bitmap pixels(8, 8);
    // A real, readable picture, so lying outside the folder is the only thing that sets it apart
    // from b.png.
    ASSERT_TRUE(pixels.writePNG(foreign));
    desk->setDisplays(displays);
    // Both existing displays get the outside picture, so neither still shows one from the folder
    // that the newcomer could take.
    for (const NSScreen& screen : NSScreen::screens()) (void)NSWorkspace::shared().setDesktopImageURL(foreign, screen);
    Wallpaper third{loop, defaults};
    third.configure(folder, std::nullopt);
    third.dress(withNew(desk->displays()));
    EXPECT_EQ(pictures().back(), "");
}

}  // namespace
}  // namespace vorn::test
