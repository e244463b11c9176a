#pragma once
// The video tile: its window, what it was last asked to play, mute and volume. The player page is not
// drawn here; playing remembers the target and shows its label as the window's title.
#include <functional>
#include <memory>
#include <optional>

#include "VornCore/documents/TVLink.h"

namespace vorn {

class Window;

class VideoTile {
public:
    explicit VideoTile(double screenHeight);
    const std::shared_ptr<Window> window;
    bool muted = false;
    int volume = 60;
    std::optional<TVLink::Target> current;
    // The player's error for a target (150 and 101: embedding refused, 100: not found).
    std::function<void(const TVLink::Target&, int code)> onError;

    void play(const TVLink::Target& target);
    void next();
    void togglePlay();
    void toggleMute() { muted = !muted; }
    bool paused = false;
};

}  // namespace vorn
