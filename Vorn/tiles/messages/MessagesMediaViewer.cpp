/*
 * Opens one media record at a time: show() resolves it to a local file, then hands it to the file
 * browser, to the tile's callback, or to a floating panel built here. The panel and its player are
 * kept as members, so a later show() that needs the panel replaces both through close(), while a
 * close by the user arrives in windowWillClose(). Both ways pause the player before letting it go.
 */
#include "Vorn/tiles/messages/MessagesMediaViewer.h"

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/SystemBeep.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesMedia.h"

namespace vorn {

namespace {

using Kind = MessagesProvider::Media::Kind;

// A picture scaled proportionally, up or down, to fit the view.
class FittedImageView : public View {
public:
    explicit FittedImageView(Image image) : image_(std::move(image)) {}
    void draw(GraphicsContext& ctx, const CGRect&) override {
        const CGSize size = image_.size();
        if (size.width < 1 || size.height < 1) return;
        // The smaller ratio keeps the whole picture inside: 400 × 200 in a view of 800 × 800 gives
        // min(2, 4) = 2, so it is drawn 800 × 400 with 200 left free above and below.
        const double s = std::min(bounds().width() / size.width, bounds().height() / size.height);
        const CGSize fitted(size.width * s, size.height * s);
        ctx.draw(image_, CGRect((bounds().width() - fitted.width) / 2, (bounds().height() - fitted.height) / 2, fitted.width,
                                fitted.height));
    }

private:
    Image image_;
};

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MessagesMediaViewer& MessagesMediaViewer::shared() {
    static MessagesMediaViewer* viewer = new MessagesMediaViewer;
    return *viewer;
}

void MessagesMediaViewer::show(const Media& media) {
    auto file = MessagesMedia::usable(media);
    if (!file) {
        SystemBeep::play();
        Log::info("messages: media " + media.id + " not openable (state " + MediaRules::stateText(media.state) + ")");
        return;
    }
    if (media.kind == Kind::file) {
        FileBrowser::revealOrTell(*file, onNote);
        return;
    }
    // Asked before close(), so a record the tile takes leaves a panel that is already open as it
    // is. With no callback set, the record goes on to the panel.
    if ((media.kind == Kind::image || media.kind == Kind::video) && inTile && inTile(media, *file)) return;
    close();
    const MediaRules::Size content = MediaRules::viewer(MessagesMedia::displaySize(media));
    std::shared_ptr<View> view;
    if (media.kind == Kind::image) {
        // The earlier panel is gone by now, so a picture that cannot be loaded leaves no panel
        // open.
        auto image = Image::load(*file);
        if (!image) {
            SystemBeep::play();
            Log::info("messages: media " + media.id + " not openable (" + image.error() + ")");
            return;
        }
        view = std::make_shared<FittedImageView>(std::move(*image));
    } else {
        player = std::make_shared<MediaPlayerView>();
        player->controlsStyle = MediaPlayerView::ControlsStyle::floating;
        player->setPlayerURL("file://" + *file);
        player->play();
        view = player;
    }
    CGRect frame(0, 0, content.w, content.h);
    if (auto screen = NSScreen::mainScreen()) {
        const CGRect s = screen->frame;
        // Centred on the screen's frame: content of 640 × 400 on a screen of 1440 × 900 at the
        // origin starts at (400, 250).
        frame.origin = CGPoint(s.midX() - content.w / 2, s.midY() - content.h / 2);
    }
    panel = std::make_shared<Panel>(frame, WindowStyle::titled | WindowStyle::closable | WindowStyle::resizable |
                                               WindowStyle::utilityWindow);
    panel->isReleasedWhenClosed = false;
    panel->hidesOnDeactivate = false;
    panel->delegate = this;
    panel->setLevel(WindowLevel::floating);
    // The record's own path names the window where it has one, because the usable file may be a
    // fetched copy with a name of its own.
    panel->setTitle(lastComponent(media.path.empty() ? *file : media.path));
    view->setFrame(CGRect(0, 0, content.w, content.h));
    panel->setContentView(view);
    panel->makeKeyAndOrderFront();
    Application::shared().activate(true);
}

void MessagesMediaViewer::close() {
    if (player) player->pause();
    player.reset();
    if (panel) {
        // The delegate goes first, so that taking the panel down here cannot call back into
        // windowWillClose().
        panel->delegate = nullptr;
        panel->orderOut();
    }
    panel.reset();
}

void MessagesMediaViewer::windowWillClose(Window&) {
    if (player) player->pause();
    player.reset();
    // The panel object itself goes after the close has run.
    if (panel) RunLoop::main().post([keep = panel] {});
    panel.reset();
}

}  // namespace vorn
