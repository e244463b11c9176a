// The icon of a program without its own: its desktop entry found by WM_CLASS, and the entry's icon
// found in the icon theme at the size wanted, in a private tree of data folders.
#include "Platform/x11/DesktopIcons.h"

#include <gtest/gtest.h>

#include "support/FixtureTree.h"

namespace vorn::x11 {
namespace {

using test::FixtureTree;

// Builds the text of one application entry. `extra` follows the Icon line inside the same group,
// so a caller's key must bring its own line break. An empty `icon` still writes "Icon=", which
// gives the noicon case a key that is present but blank.
std::string entry(const std::string& icon, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Some\nExec=some\nIcon=" + icon + "\n" + extra;
}

// A theme index: its folders, each "name:Type:Size[:Min:Max]", and the themes it inherits.
std::string themeIndex(const std::vector<std::string>& folders, const std::string& inherits = "") {
    // Both strings grow in the same pass, so each folder named in Directories also has its own
    // group, in the same order.
    std::string names, groups;
    for (const auto& f : folders) {
        std::vector<std::string> parts;
        // The last part has no colon after it, so `end` becomes the length, `at` becomes length +
        // 1 and the loop stops. "16x16/apps:Fixed:16" gives three parts. A colon at the very end
        // would give one more, empty part.
        for (size_t at = 0, end; at <= f.size(); at = end + 1) {
            end = f.find(':', at);
            if (end == std::string::npos) end = f.size();
            parts.push_back(f.substr(at, end - at));
        }
        // The first three parts are read without a check, so a folder string needs at least a
        // name, a type and a size.
        names += (names.empty() ? "" : ",") + parts[0];
        groups += "\n[" + parts[0] + "]\nType=" + parts[1] + "\nSize=" + parts[2] + "\n";
        // The range is written only when both ends are given: "scalable/apps:Scalable:64:8:128"
        // has five parts and yields MinSize=8 and MaxSize=128. With four parts the minimum is
        // dropped.
        if (parts.size() > 4) groups += "MinSize=" + parts[3] + "\nMaxSize=" + parts[4] + "\n";
    }
    // Directories and Inherits belong to the [Icon Theme] group, so they must come before the
    // folder groups.
    return "[Icon Theme]\nName=T\n" + (inherits.empty() ? "" : "Inherits=" + inherits + "\n") + "Directories=" + names +
           "\n" + groups;
}

// Each test gets a new fixture and so its own tree. The tests write their files first and then
// call icons() for a lookup over that tree.
class DesktopIconsTest : public ::testing::Test {
protected:
    // home/ is the user's data folder, sys/ and more/ the system's, in that order.
    DesktopIcons icons() const {
        DesktopIcons::Places places;
        // The order here is the precedence: the xterm and hidden cases expect the entry under
        // home/ to win over the one under sys/.
        for (const char* data : {"/home", "/sys", "/more"}) {
            places.applications.push_back(tree.root() + data + "/applications");
            places.icons.push_back(tree.root() + data + "/icons");
            places.pixmaps.push_back(tree.root() + data + "/pixmaps");
        }
        return DesktopIcons(places);
    }
    // Gives the full path of a file in the tree. Results are compared as plain strings, so it has
    // to be spelled just as the lookup joins its places, folders and names.
    std::string at(const std::string& relative) const { return tree.root() + "/" + relative; }
    FixtureTree tree;
};

TEST_F(DesktopIconsTest, TheEntryIsFoundByTheClientsClass) {
    // The icon names mostly differ from the file names, so the string that comes back tells which
    // entry was chosen.
    tree.write("sys/applications/org.example.Editor.desktop", entry("editor-by-name"));
    tree.write("sys/applications/texty.desktop", entry("texty-by-class", "StartupWMClass=Texty\n"));
    // The folder becomes part of the entry's id with a dash for the slash, so this file answers to
    // "kde-konsole".
    tree.write("sys/applications/kde/konsole.desktop", entry("konsole-below"));
    tree.write("sys/applications/xterm.desktop", entry("xterm-system"));
    tree.write("home/applications/xterm.desktop", entry("xterm-mine"));
    tree.write("sys/applications/hidden.desktop", entry("hidden-system"));
    // The hidden entry ends the search for its name. If it were merely skipped, the case below
    // would get "hidden-system" instead of nothing.
    tree.write("home/applications/hidden.desktop", entry("hidden-mine", "Hidden=true\n"));
    tree.write("sys/applications/link.desktop", "[Desktop Entry]\nType=Link\nURL=x\nIcon=link\n");
    // The Icon key stands before any group and the group header is never closed, so the expected
    // answer is none rather than "broken".
    tree.write("sys/applications/broken.desktop", "Icon=broken\n[Desktop Entry\n\x01\xff");
    tree.write("sys/applications/noicon.desktop", entry(""));
    struct Case {
        const char* what;
        const char* instance;
        const char* className;
        std::optional<std::string> icon;
    } cases[] = {
        {"its StartupWMClass, whatever the entry is called", "texty", "Texty", "texty-by-class"},
        {"an entry named after the class, any case", "xterm", "XTerm", "xterm-mine"},
        {"the user's entry hides the system's of the same name", "xterm", "XTerm", "xterm-mine"},
        {"a reverse-domain entry by its last part", "editor", "Editor", "editor-by-name"},
        {"an entry in a vendor folder, by its id", "kde-konsole", "kde-konsole", "konsole-below"},
        {"an entry the user hid hides the system's", "hidden", "Hidden", std::nullopt},
        {"a link is no application", "link", "Link", std::nullopt},
        {"a broken entry is passed over", "broken", "Broken", std::nullopt},
        {"an entry without an icon gives none", "noicon", "Noicon", std::nullopt},
        {"no entry", "nothing", "Nothing", std::nullopt},
    };
    // One lookup serves all rows, so an answer must not depend on the questions before it.
    const DesktopIcons lookup = icons();
    for (const auto& c : cases) EXPECT_EQ(lookup.entryIcon(c.instance, c.className), c.icon) << c.what;
}

TEST_F(DesktopIconsTest, TheThemeFolderThatServesTheSizeElseTheClosest) {
    // The index sets no Threshold key, so the icon theme standard's default of 2 applies: the 48
    // folder serves 46 to 50, and the case asking for 50 sits on its upper edge. At 256 no folder
    // holding "a" serves the size, and 48 is nearer than 16.
    tree.write("sys/icons/hicolor/index.theme",
               themeIndex({"16x16/apps:Fixed:16", "48x48/apps:Threshold:48", "scalable/apps:Scalable:64:8:128",
                           "32x32@2/apps:Fixed:64"}));
    tree.write("sys/icons/hicolor/16x16/apps/a.png", "p");
    tree.write("sys/icons/hicolor/48x48/apps/a.png", "p");
    tree.write("sys/icons/hicolor/48x48/apps/b.png", "p");
    // "b" is also in the 48 folder, but that one stops at 50 while this one covers 8 to 128, so a
    // wish for 100 pixels takes the SVG.
    tree.write("sys/icons/hicolor/scalable/apps/b.svg", "s");
    tree.write("sys/icons/hicolor/16x16/apps/c.png", "p");
    // home/ has no index.theme, so the folders listed by the index under sys/ must be looked for
    // here too. Otherwise "c" at 48 would fall back to the 16-pixel picture.
    tree.write("home/icons/hicolor/48x48/apps/c.png", "p");  // a user's icon in the system's theme
    tree.write("sys/pixmaps/d.png", "p");
    // The folder fits the 16 pixels asked for, so only the file's format can rule it out.
    tree.write("sys/icons/hicolor/16x16/apps/e.xpm", "x");
    tree.write("sys/pixmaps/f.xpm", "x");
    struct Case {
        const char* what;
        std::string name;
        int pixels;
        std::optional<std::string> file;
    } cases[] = {
        {"a fixed size", "a", 16, at("sys/icons/hicolor/16x16/apps/a.png")},
        {"within a threshold", "a", 50, at("sys/icons/hicolor/48x48/apps/a.png")},
        {"the closest when none serves the size", "a", 256, at("sys/icons/hicolor/48x48/apps/a.png")},
        {"a scalable picture for a size it covers", "b", 100, at("sys/icons/hicolor/scalable/apps/b.svg")},
        {"a picture in another data folder's copy of the theme", "c", 48, at("home/icons/hicolor/48x48/apps/c.png")},
        {"the unthemed pixmaps last", "d", 48, at("sys/pixmaps/d.png")},
        {"a name given with its extension", "d.png", 48, at("sys/pixmaps/d.png")},
        {"an absolute path is itself", at("sys/pixmaps/d.png"), 48, at("sys/pixmaps/d.png")},
        {"XPM is not read", "e", 16, std::nullopt},
        {"nor an unthemed XPM", "f", 16, std::nullopt},
        {"a missing absolute path", at("sys/pixmaps/none.png"), 48, std::nullopt},
        {"a name that climbs out of the theme", "../../pixmaps/d", 48, std::nullopt},
        {"no such icon", "nothing", 48, std::nullopt},
    };
    const DesktopIcons lookup = icons();
    for (const auto& c : cases) EXPECT_EQ(lookup.themedFile(c.name, c.pixels), c.file) << c.what;
}

TEST_F(DesktopIconsTest, TheDesktopsThemeAndWhatItInheritsComeBeforeHicolor) {
    tree.write("sys/icons/hicolor/index.theme", themeIndex({"48x48/apps:Fixed:48"}));
    // Base lies in another data folder than Mine, so a parent theme has to be searched for in all
    // of them.
    tree.write("sys/icons/Mine/index.theme", themeIndex({"apps/48:Fixed:48"}, "Base,Mine"));  // itself again: no loop
    tree.write("more/icons/Base/index.theme", themeIndex({"48:Fixed:48"}, "hicolor"));
    for (const char* name : {"shared", "base-only", "hicolor-only"})
        tree.write(std::string("sys/icons/hicolor/48x48/apps/") + name + ".png", "p");
    // "shared" exists in all three themes and "base-only" in Base and hicolor, so the path
    // returned shows which theme was asked first.
    tree.write("sys/icons/Mine/apps/48/shared.png", "p");
    tree.write("more/icons/Base/48/base-only.png", "p");
    tree.write("more/icons/Base/48/shared.png", "p");

    DesktopIcons lookup = icons();
    EXPECT_EQ(lookup.themedFile("shared", 48), at("sys/icons/hicolor/48x48/apps/shared.png")) << "no theme: hicolor";
    // The same lookup has just answered "shared" from hicolor, so setting a theme must change an
    // answer already given.
    lookup.setTheme("Mine");
    EXPECT_EQ(lookup.themedFile("shared", 48), at("sys/icons/Mine/apps/48/shared.png"));
    EXPECT_EQ(lookup.themedFile("base-only", 48), at("more/icons/Base/48/base-only.png"));
    EXPECT_EQ(lookup.themedFile("hicolor-only", 48), at("sys/icons/hicolor/48x48/apps/hicolor-only.png"));
    // The refused name does not leave Mine in force: "shared" comes from hicolor again.
    lookup.setTheme("../sys");
    EXPECT_EQ(lookup.themedFile("shared", 48), at("sys/icons/hicolor/48x48/apps/shared.png")) << "a theme name with a slash";
}

TEST_F(DesktopIconsTest, AClassIsAnsweredFromItsEntryThroughTheThemeAndKept) {
    tree.write("sys/applications/viewer.desktop", entry("viewer"));
    tree.write("sys/icons/hicolor/index.theme", themeIndex({"48x48/apps:Fixed:48"}));
    tree.write("sys/icons/hicolor/48x48/apps/viewer.png", "p");
    const DesktopIcons lookup = icons();
    // The class leads to the entry, the entry to the icon name "viewer", and that name to the file
    // in the theme. A class without an entry gets none.
    EXPECT_EQ(lookup.iconFile("viewer", "Viewer", 48), at("sys/icons/hicolor/48x48/apps/viewer.png"));
    EXPECT_EQ(lookup.iconFile("other", "Other", 48), std::nullopt);
    // The answer is kept for the class: the files are not read again for it.
    tree.remove("sys/applications/viewer.desktop");
    // The picture is still on disk but the entry is gone, so reading the entry afresh would give
    // none.
    EXPECT_EQ(lookup.iconFile("viewer", "Viewer", 48), at("sys/icons/hicolor/48x48/apps/viewer.png"));
}

}  // namespace
}  // namespace vorn::x11
