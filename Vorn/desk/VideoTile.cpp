#include "Vorn/desk/VideoTile.h"

#include <algorithm>

#include "Platform/ui/Window.h"
#include "Vorn/desk/OwnTileWindow.h"

namespace vorn {

VideoTile::VideoTile(double screenHeight) : window(makeOwnTileWindow("VORN\u00b7TV")) {
    // A 16:9 picture a third of the screen high, never under 180 points.
    const double height = std::max(180.0, screenHeight / 3);
    window->setContentSize(CGSize{height * 16 / 9, height});
}

void VideoTile::play(const TVLink::Target& target) {
    current = target;
    paused = false;
    window->setTitle("VORN\u00b7TV \u00b7 " + target.label());
}

void VideoTile::next() {
    current.reset();
    window->setTitle("VORN\u00b7TV");
}

void VideoTile::togglePlay() { paused = !paused; }

}  // namespace vorn
