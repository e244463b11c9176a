// Which clients the X11 desk lifts over the program's own windows, and in what order: dialogs over the
// tiles and panels, full-screen clients over everything, each followed by the windows it owns.
#include "Platform/x11/X11Layers.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

X11Client client(xcb_window_t window) {
    X11Client c;
    c.window = window;
    return c;
}

TEST(X11LayerOrder, DialogsAndFullScreenClientsAreRaisedBottomToTop) {
    X11Clients clients;
    auto add = [&](X11Client c) { clients[c.window] = c; };
    add(client(1));                                  // a tile
    X11Client palette = client(2);
    palette.kind.floats = true;                      // a float is no dialog
    add(palette);
    X11Client transient = client(3);
    transient.transientFor = 1;                      // a tile's dialog
    add(transient);
    X11Client modal = client(4);
    modal.state.modal = true;
    add(modal);
    X11Client typed = client(5);
    typed.kind.subrole = "AXDialog";
    add(typed);
    X11Client hiddenDialog = client(6);
    hiddenDialog.transientFor = 1;
    hiddenDialog.minimized = true;                   // minimised: not shown at all
    add(hiddenDialog);
    X11Client player = client(7);
    player.state.fullScreen = true;
    add(player);
    X11Client playerMenu = client(8);
    playerMenu.transientFor = 7;                     // owned by the full-screen client: over it
    add(playerMenu);
    X11Client video = client(9);
    video.state.fullScreen = true;
    add(video);

    const std::vector<xcb_window_t> frontToBack = {8, 3, 9, 4, 6, 7, 2, 5, 1};
    const auto raised = X11Layers::raised(frontToBack, clients);
    EXPECT_EQ(raised.dialogs, (std::vector<uint32_t>{5, 4, 3}));
    EXPECT_EQ(raised.fullScreen, (std::vector<uint32_t>{7, 9, 8}));
}

TEST(X11LayerOrder, LevelsRunTilesFloatsFullScreenAndWhatItOwns) {
    X11Clients clients;
    clients[1] = client(1);
    clients[2] = client(2);
    clients[2].state.fullScreen = true;
    struct Case {
        const char* what;
        X11Client c;
        int level;
    };
    X11Client floating = client(10), above = client(11), owned = client(12), ownedByTile = client(13);
    floating.kind.floats = true;
    above.state.above = true;
    owned.transientFor = 2;
    ownedByTile.transientFor = 1;
    const Case cases[] = {
        {"a tile", client(3), 0},
        {"a float", floating, 1},
        {"kept above", above, 1},
        {"full screen", clients[2], 2},
        {"owned by a full-screen client", owned, 3},
        {"owned by a tile", ownedByTile, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(X11Layers::level(c.c, clients), c.level) << c.what;
}

}  // namespace
}  // namespace vorn::x11
