// The file a render command writes, on a real file system: "~" is the home folder, a folder's links
// are followed before the check (a link out of the home folder does not carry a picture out), a link
// at the picture's own path and a missing folder are refused, and a folder of pictures may be new.
#include <gtest/gtest.h>

#include <filesystem>

#include "Vorn/base/RenderPath.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

TEST(RenderPath, ConfinedToTheHomeAndTemporaryFolders) {
    TempDir home{"vorn-render"};
    ScopedEnv env("HOME", home.path());
    TempDir outside{"vorn-render-out"};
    ScopedEnv tmp("TMPDIR", home / "tmp");
    std::filesystem::create_directories(home / "tmp");
    std::filesystem::create_directories(home / "shots");
    std::filesystem::create_directory_symlink(outside.path(), home / "away");
    std::filesystem::create_symlink(outside / "target.png", home / "shots/link.png");
    const std::string real = std::filesystem::canonical(home.path()).string();

    EXPECT_EQ(RenderPath::picture("~/shots/r.png"), real + "/shots/r.png");
    EXPECT_EQ(RenderPath::picture(home / "tmp/x.png"), real + "/tmp/x.png");
    struct Refused {
        std::string path;
        std::string why;
    };
    const Refused refused[] = {
        {home / "away/r.png", " is outside your home and temporary folders"},
        {home / "shots/link.png", " is a link"},
        {home / "shots/notes.txt", " is not a .png file"},
        {"shots/r.png", " is not a full path"},
        {"/proc/self/r.png", " is outside your home and temporary folders"},
    };
    for (const auto& r : refused) EXPECT_EQ(RenderPath::picture(r.path), tl::unexpected("refused: " + r.path + r.why));
    EXPECT_EQ(RenderPath::picture(home / "missing/r.png"), tl::unexpected("refused: there is no folder " + (home / "missing")));

    EXPECT_EQ(RenderPath::folder("~/golden/new"), real + "/golden/new") << "a folder still to be made";
    EXPECT_EQ(RenderPath::folder(home / "away/golden"),
              tl::unexpected("refused: " + (home / "away/golden") + " is outside your home and temporary folders"));
    EXPECT_FALSE(RenderPath::folder(home / "golden/../../x")) << "no climbing out by name";
    EXPECT_FALSE(std::filesystem::exists(outside / "target.png"));
}

}  // namespace
}  // namespace vorn::test
