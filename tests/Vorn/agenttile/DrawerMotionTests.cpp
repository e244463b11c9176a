// Opening the side drawer and the filter bar moves the transcript (and the drawer) to their new
// places animated: the model frame is final at once, the layer is drawn moving over 0.2 s (drawer)
// or 0.35 s (filter), and the whole tile is laid out once the drawer is in place. Reduce Motion
// moves everything at once.
#include <gtest/gtest.h>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/ManualTile.h"
#include "Vorn/agenttile/SwipeScrollView.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/agenttile/HailField.h"

namespace vorn {
namespace {

struct DrawersMotion : test::ManualTile {
    void TearDown() override {
        MotionPreference::setReduceMotion(false);
        ManualTile::TearDown();
    }
};

TEST_F(DrawersMotion, DrawerAndFilterMoveTheTranscriptUnlessReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        MotionPreference::setReduceMotion(reduced);
        UserDefaults::standard().setBool("multi.files.open", false);
        UserDefaults::standard().setBool("link.filterOpen", false);
        remake();
        tile->card->setFrameSize(CGSize(900, 640));
        auto& scroll = *tile->scroll;
        const CGRect before = scroll.frame();

        tile->setFiles(true);
        // Narrower by the drawer's 260 and its 8-point gap, at once in the model.
        EXPECT_EQ(scroll.frame().width(), before.width() - 268);
        auto move = std::dynamic_pointer_cast<const BasicAnimation>(scroll.layer()->animation("relayout.bounds"));
        EXPECT_EQ(move != nullptr, !reduced);
        if (move) {
            EXPECT_DOUBLE_EQ(move->duration, 0.2);
            EXPECT_EQ(move->fromValue, AnimValue(CGRect(0, 0, before.width(), before.height())));
        }
        EXPECT_EQ(tile->filesDrawer->layer() && tile->filesDrawer->layer()->animation("relayout.position") != nullptr,
                  false) << "the drawer was already where it opens";
        EXPECT_TRUE(tile->frameView->capOpen());
        EXPECT_FALSE(tile->filesDrawer->isHidden());
        const std::string logged = log();
        tile->setFiles(true);  // already open: nothing
        EXPECT_EQ(log(), logged);
        later(0.25);

        scroll.layer()->removeAllAnimations();
        const CGRect narrow = scroll.frame();
        tile->toggleFilter();
        EXPECT_EQ(scroll.frame().minY(), narrow.minY() + 30) << "the filter bar takes its row";
        auto slide = std::dynamic_pointer_cast<const BasicAnimation>(scroll.layer()->animation("relayout.position"));
        EXPECT_EQ(slide != nullptr, !reduced);
        if (slide) EXPECT_DOUBLE_EQ(slide->duration, 0.35);

        tile->setFiles(false);
        EXPECT_TRUE(tile->filesDrawer->isHidden());
        EXPECT_FALSE(tile->frameView->capOpen());
        EXPECT_EQ(scroll.frame().width(), before.width());
        later(0.4);
    }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A palette change restyles the tile: the cassette look's ">" prompt label with its glow, and back.
struct LinkTileRetheme : test::ManualTile {
    void TearDown() override {
        Theme::cassette = false;
        ManualTile::TearDown();
    }
};

TEST_F(LinkTileRetheme, CassetteLookAndBack) {
    Theme::cassette = true;
    NotificationCenter::defaultCenter().post(Theme::paletteDidChange);
    EXPECT_EQ(tile->hailLabel->stringValue(), ">");
    EXPECT_EQ(tile->hailLabel->textColor, toColor(Theme::palette().primary));
    EXPECT_DOUBLE_EQ(tile->hailLabel->layer()->shadowRadius, 6);
    EXPECT_EQ(tile->hailField->backgroundColor, toColor(Theme::palette().panel).withAlpha(0.55));
    tile->flash("SAID TO FIX");
    Theme::cassette = false;
    NotificationCenter::defaultCenter().post(Theme::paletteDidChange);
    EXPECT_EQ(tile->hailLabel->stringValue(), "HAIL");
    EXPECT_DOUBLE_EQ(tile->hailLabel->layer()->shadowOpacity, 0);
    EXPECT_EQ(tile->hailField->backgroundColor, toColor(Theme::palette().panel));
    EXPECT_EQ(tile->placeholder, "SAID TO FIX") << "the placeholder is kept, in the new colours";
    // A closed tile no longer follows the palette.
    tile->close();
    Theme::cassette = true;
    NotificationCenter::defaultCenter().post(Theme::paletteDidChange);
    EXPECT_EQ(tile->hailLabel->stringValue(), "HAIL");
}

}  // namespace
}  // namespace vorn
