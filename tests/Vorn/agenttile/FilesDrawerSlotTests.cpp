// The files drawer in the agent tile: the files the transcript shows the agent changing are marked
// (failed edits are not), and the drawer follows the palette with the tile.
#include <gtest/gtest.h>

#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/agenttile/ManualTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/files/FilesDrawer.h"
#include "Vorn/agenttile/FilesDrawerSlot.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/Palette.h"

namespace vorn {
namespace {

// The palette is global state, so the one in force when the fixture is built is put back after the
// test, before the base class tears down.
struct FilesDrawerInTheTile : test::ManualTile {
    const Palette before = Theme::palette();
    void TearDown() override {
        Theme::setPalette(before);
        ManualTile::TearDown();
    }
};

AgentStream::Item edit(const std::string& path, bool failed = false) {
    AgentStream::Item item;
    item.change = CodeChange::Change{path};
    item.failed = failed;
    return item;
}

TEST_F(FilesDrawerInTheTile, EditedFilesAreMarkedAndThePaletteFollows) {
    tile->setFiles(true);
    auto drawer = std::dynamic_pointer_cast<FilesDrawer>(tile->filesDrawer);
    ASSERT_TRUE(drawer);
    // Of the four items, b failed and the third carries no change, while a appears twice, so the
    // set holds a single /p/a.swift.
    tile->stream->items = {edit("/p/a.swift"), edit("/p/b.swift", true), AgentStream::Item{}, edit("/p/a.swift")};
    FilesDrawerSlot::tick(*tile);
    EXPECT_EQ(drawer->edited(), (std::set<std::string>{"/p/a.swift"}));
    tile->setFiles(false);
    tile->stream->items = {};
    // The items are now empty, so a tick that reached the closed drawer would clear its marks.
    FilesDrawerSlot::tick(*tile);
    EXPECT_EQ(drawer->edited(), (std::set<std::string>{"/p/a.swift"})) << "a closed drawer is left alone";

    for (const Palette& palette : Palette::all()) {
        // Skips a palette whose ground is already in use, because the colour check would then pass
        // even if the drawer had not been restyled. One differing palette is enough, hence the
        // break.
        if (toColor(palette.ground) == toColor(Theme::palette().ground)) continue;
        Theme::setPalette(palette);
        EXPECT_EQ(drawer->layer()->backgroundColor, toColor(palette.ground)) << "the drawer takes the palette with the tile";
        break;
    }
}

}  // namespace
}  // namespace vorn
