#pragma once
// The clipboard strip above the agent tile's prompt field: what Command-V would paste, shown while
// the field is being edited and for four seconds after the clipboard changes, its age kept up every
// tick. The strip's field is the tile's (`clipStrip`); this keeps what it saw of the clipboard.
#include <chrono>
#include <optional>

namespace vorn {

class LinkTile;

class ClipStrip {
public:
    using Time = std::chrono::system_clock::time_point;
    // Starts from the clipboard as it is: what was copied before the tile shows nothing.
    explicit ClipStrip(LinkTile& tile);
    ClipStrip(const ClipStrip&) = delete;
    ClipStrip& operator=(const ClipStrip&) = delete;

    // Shows, hides and words the strip for the clipboard now (the tile's 1 s refresh).
    void refreshClip();

    // When the clipboard last changed as the tile saw it, and until when the strip shows after it.
    std::optional<Time> changedAt;
    Time showUntil{};

private:
    LinkTile& tile_;
    int count_ = 0;
};

}  // namespace vorn
