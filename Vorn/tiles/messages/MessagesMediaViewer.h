#pragma once
// Opens a message's media at full size: files are shown in the file browser; pictures and videos go
// first to the tile's own viewer, else (and voice notes always) into one floating panel, sized from
// the conversation block, that plays or shows the file. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/Window.h"
#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class MediaPlayerView;

class MessagesMediaViewer : public WindowDelegate {
public:
    using Media = MessagesProvider::Media;

    static MessagesMediaViewer& shared();

    // Installed by the tile: true when it has shown the record (its local file given) itself.
    std::function<bool(const Media& media, const std::string& file)> inTile;
    // Installed by the tile: a file the desktop could not show, said in the tile.
    std::function<void(const std::string& notice)> onNote;
    std::shared_ptr<Panel> panel;
    std::shared_ptr<MediaPlayerView> player;

    void show(const Media& media);
    void close();
    void windowWillClose(Window& window) override;
};

}  // namespace vorn
