// The tile's part in message media: the hook through which copies are fetched by identifier (the
// provider's "media-bytes", bounded while it is read) and the lightbox that shows a picture or plays
// a video inside the tile.
#include <fmt/format.h>

#include <cmath>

#include "Platform/graphics/Image.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

void MessagesTile::refreshMediaHook() {
    if (!health || !health->capabilities.count("media_bytes")) {
        MessagesMedia::fetchBytes = nullptr;
        return;
    }
    auto me = weak();
    MessagesMedia::fetchBytes = [me](const std::string& id, std::function<void(std::optional<std::string>)> done) {
        auto t = me.lock();
        if (!t || t->closed) return done(std::nullopt);
        // The largest file any kind may use: a provider that sends more is ended, not read to its end.
        t->call(MessagesVerbs::mediaBytes(id), std::nullopt, MessagesVerbs::mediaBytesTimeout,
                [done](std::int32_t status, std::string output) {
                    if (status == 0) done(std::move(output));
                    else done(std::nullopt);
                },
                MediaRules::otherCap);
    };
}

bool MessagesTile::openInTile(const MessagesProvider::Media& media, const std::string& file) {
    if (closed || !window->isVisible() || !lightbox) return false;
    lightbox->onPill = [file, me = weak()] {
        FileBrowser::revealOrTell(file, [me](const std::string& notice) {
            if (auto t = me.lock(); t && !t->closed) t->note(UnicodeText::upper(notice));
        });
    };
    const CGRect bounds = card->bounds();
    lightbox->removeFromSuperview();
    card->addSubview(lightbox);
    lightbox->setFrame(CGRect(4, 32, bounds.width() - 8, bounds.height() - 36));
    // A picture opened while private is blurred like the rest.
    lightbox->layer()->filters = privacyFilters();
    if (media.kind == MessagesProvider::Media::Kind::video) {
        const MediaRules::Size size = MessagesMedia::naturalSize(media);
        lightbox->showVideo("file://" + file, CGSize(size.w, size.h));
        Log::info("messages: video playing in the tile");
        return true;
    }
    auto image = Image::load(file);
    if (!image) return false;
    lightbox->show(*image, std::nullopt);
    Log::info(fmt::format("messages: image opened in the tile ({}\u00d7{})", std::lround(image->size().width),
                          std::lround(image->size().height)));
    return true;
}

}  // namespace vorn
