// Message media rules: block and viewer sizes, copy extensions, caps and the retry pauses.
#include <gtest/gtest.h>

#include "VornCore/messages/MediaRules.h"

namespace vorn {
namespace {

using Kind = MessagesProvider::Media::Kind;
using MediaRules::Size;

TEST(MessagesMediaRules, BlocksKeepTheirProportionsWithinTheirBounds) {
    struct Case {
        double w, h;
        Size block;
    };
    // Large media is scaled by one factor to fit 320 x 280: 1080 x 1920 is limited by its height,
    // and 157.5 is cut to 157. Small media is not enlarged in proportion, but each side is raised
    // to at least 120 and 80, so 3000 x 100 becomes 320 x 80 instead of about 11 high. A zero or
    // negative side gives the smallest block.
    for (const Case& c : {Case{4000, 3000, {320, 240}}, Case{1920, 1080, {320, 180}}, Case{1080, 1920, {157, 280}},
                          Case{100, 50, {120, 80}}, Case{0, 0, {120, 80}}, Case{3000, 100, {320, 80}},
                          Case{300, 200, {300, 200}}, Case{-5, 40, {120, 80}}, Case{320, 0, {120, 80}}})
        EXPECT_EQ(MediaRules::display(c.w, c.h), c.block) << c.w << "x" << c.h;
}

TEST(MessagesMediaRules, TheViewerEnlargesABlockToFitAtMostThreeTimes) {
    EXPECT_EQ(MediaRules::viewer({320, 240}), (Size{960, 720}));
    // Here the height limits the factor: 800 / 280 is about 2.857, below the cap of three, and 157
    // times that is 448.57.
    const Size tall = MediaRules::viewer({157, 280});
    EXPECT_NEAR(tall.w, 448.57, 0.01);
    EXPECT_NEAR(tall.h, 800, 1e-9);
    EXPECT_EQ(MediaRules::viewer({120, 80}), (Size{360, 240})) << "three times at most";
    EXPECT_EQ(MediaRules::viewer({0, 0}), (Size{0, 0})) << "an empty block counts as 1 x 1 and stays empty";
}

TEST(MessagesMediaRules, CopiesAreNamedByKindAndType) {
    struct Case {
        Kind kind;
        std::optional<std::string> mime;
        const char* ext;
    };
    // The kind decides first and the type only refines it, in any letter case. An unlisted type
    // falls back to the extension of its kind, so a file stays "bin" even with an image type.
    for (const Case& c : {Case{Kind::image, std::nullopt, "jpg"}, Case{Kind::image, "image/png", "png"},
                          Case{Kind::image, "IMAGE/GIF", "gif"}, Case{Kind::image, "image/heic", "heic"},
                          Case{Kind::image, "image/webp", "webp"}, Case{Kind::image, "image/tiff", "jpg"},
                          Case{Kind::video, "video/quicktime", "mov"}, Case{Kind::video, std::nullopt, "mp4"},
                          Case{Kind::video, "video/webm", "mp4"}, Case{Kind::audio, "audio/ogg", "m4a"},
                          Case{Kind::file, "image/png", "bin"}})
        EXPECT_EQ(MediaRules::extension(c.kind, c.mime), c.ext) << c.mime.value_or("none");
    // 62,914,560 is 60 * 1024 * 1024 bytes; the other kinds get 1024 * 1024 * 1024.
    EXPECT_EQ(MediaRules::cap(Kind::image), 62'914'560u);
    for (Kind k : {Kind::video, Kind::audio, Kind::file}) EXPECT_EQ(MediaRules::cap(k), 1'073'741'824u);
}

TEST(MessagesMediaRules, PausesGrowThreefoldToTenMinutes) {
    // The pause is 5 * 3^(failures - 1) seconds, with 0 failures treated like 1. Five failures
    // give 405; six would give 1215 and are held at 600.
    const std::vector<std::pair<int, double>> cases = {{0, 5},   {1, 5},    {2, 15},   {3, 45},
                                                        {4, 135}, {5, 405}, {6, 600}, {40, 600}};
    for (auto [failures, seconds] : cases) EXPECT_EQ(MediaRules::pause(failures), seconds) << failures;
}

}  // namespace
}  // namespace vorn
