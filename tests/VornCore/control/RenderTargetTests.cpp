// Where a render command may write: a ".png" picture or a folder inside the home or temporary
// folder, by whole path components; everything else refused with the reason.
#include <gtest/gtest.h>

#include "VornCore/control/RenderTarget.h"

namespace vorn {
namespace {

using RenderTarget::Kind;

TEST(RenderTarget, PicturesAndFoldersInsideTheUsersFoldersOnly) {
    const std::vector<std::string> roots = {"/home/ann", "/tmp/"};
    struct Case {
        const char* resolved;
        Kind kind;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"/home/ann/shots/r.png", Kind::picture, std::nullopt},
        {"/tmp/r.PNG", Kind::picture, std::nullopt},
        {"/home/ann/shots", Kind::folder, std::nullopt},
        {"/home/ann", Kind::folder, std::nullopt},
        {"/home/ann", Kind::picture, "refused: P is not a .png file"},
        {"/home/ann/.png", Kind::picture, "refused: P is not a .png file"},
        {"/home/ann/.bashrc", Kind::picture, "refused: P is not a .png file"},
        {"/home/ann/r.png.sh", Kind::picture, "refused: P is not a .png file"},
        {"/home/anne/r.png", Kind::picture, "refused: P is outside your home and temporary folders"},
        {"/etc/cron.d/r.png", Kind::picture, "refused: P is outside your home and temporary folders"},
        {"/etc", Kind::folder, "refused: P is outside your home and temporary folders"},
        {"/tmpfiles/r.png", Kind::picture, "refused: P is outside your home and temporary folders"},
        {"r.png", Kind::picture, "refused: P is not a full path"},
        {"", Kind::folder, "refused: P is not a full path"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderTarget::refusal("P", c.resolved, roots, c.kind), c.refusal) << c.resolved;
    // A home folder of "/" allows nothing by itself.
    EXPECT_TRUE(RenderTarget::refusal("P", "/etc/r.png", {"/"}, Kind::picture));
}

}  // namespace
}  // namespace vorn
