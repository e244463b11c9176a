#pragma once
// The system's own panel tiles as a part of the desk, made with the window manager: the web panels of
// the catalogue, the Messages tile (kept alive hidden for its unread count), the setup console, the
// document viewer and the video tile, put on the desk and taken off; the red alert a panel may
// raise; and the link cards and the ask engine the verbs reach. It is the manager's `DeskOwnTiles`.
// Its callbacks hold the manager weakly. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/windows/DeskOwnTiles.h"
#include "VornCore/config/WebPanelCatalog.h"

namespace vorn {

class AppConfig;
class AskService;
class DeskCore;
class DocumentViewer;
class LinkPreview;
class MessagesTile;
class SetupConsole;
class VideoTile;
class WebPanel;

class DeskTiles final : public DeskOwnTiles {
public:
    explicit DeskTiles(DeskCore& wm);
    ~DeskTiles() override;
    DeskTiles(const DeskTiles&) = delete;
    DeskTiles& operator=(const DeskTiles&) = delete;

    // The desk the tiles are put on; it owns this part.
    DeskCore& wm;
    // Where the tiles' settings are read and written (the window manager's configuration file).
    AppConfig& configFile();

    // ---- Web panels (DeskTiles.cpp).
    std::map<std::string, std::shared_ptr<WebPanel>> webPanels;
    // The web panel catalogue: the configured panels, then the built-in ones.
    std::vector<WebPanelCatalog::Entry> webPanelCatalog();
    bool panelIsOpen(const std::string& name) const;
    void toggleWebPanel(const std::string& name);

    // ---- The red alert: raised by a panel (its owner) or by the hot key; every display's chrome
    // pulses in step while it is on (DeskTiles.cpp).
    bool alertOn = false;
    std::optional<std::string> alertOwner;
    void setAlert(bool on, const std::optional<std::string>& owner);

    // ---- The Messages tile and the setup console (DeskTilesMessages.cpp).
    std::shared_ptr<MessagesTile> messages;
    bool messagesOnDesk = false;
    // Makes the Messages tile of a provider command line (tests put theirs in).
    std::function<std::shared_ptr<MessagesTile>(const std::string& provider)> makeMessagesTile;
    bool toggleMessages();
    void ensureMessagesMonitor();
    // The Messages tile made for a configured provider, and put back on the desk when it was there
    // at the last quit ("messages.open").
    void reopenMessages();
    void closeMessages();
    // The Messages tile's unread count and the conversations with new messages.
    void messagesUnread(int total, const std::vector<std::string>& names);
    std::function<void(int total)> unreadChanged;
    std::shared_ptr<SetupConsole> setup;
    bool setupOnDesk = false;
    bool toggleSetup();
    void closeSetup();

    // ---- The document viewer (opened by the `show` verb; DeskTiles.cpp).
    std::shared_ptr<DocumentViewer> docViewer;
    void closeDocumentViewer();

    // ---- The video tile (DeskTilesVideo.cpp), with the configuration's `[tv] on` kept in step.
    std::shared_ptr<VideoTile> video;
    // The general pasteboard's change count when it was last looked at as a video request.
    int tvClipSeen = 0;
    void setVideoTile(bool on);
    void toggleVideoTile();
    // The hot key: plays a link newly copied, else switches the tile.
    void tvKey();
    // Plays the argument, else the clipboard's link: a control reply (code 4: nothing to play).
    CommandResult tvPlay(const std::optional<std::string>& argument);

    // ---- The services the verbs reach, made on first use (tests put theirs in first).
    std::shared_ptr<LinkPreview> linkPreview;
    std::shared_ptr<AskService> askService;
    LinkPreview& links();
    AskService& ask();

    // ---- DeskOwnTiles.
    State deskState() override;
    void reopen() override;
    void configChanged() override;
    bool close(const std::string& title) override;

private:
    // The web panels and the video tile of the last save (with no saved desk, the video tile as
    // `[tv] on` says).
    void reopenPanels();
};

}  // namespace vorn
