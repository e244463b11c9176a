// The video tile switched on and off, playing a link in it, its player's errors, and the
// configuration's `[tv] on` kept in step with every toggle and every play that switched it on.
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/VerbWords.h"

#include <nlohmann/json.hpp>

namespace vorn {

namespace {

// Shows and hides the video tile and plays YouTube links in it, from an argument or the clipboard.
// setVideoTile only makes or drops the tile; toggleVideoTile and tvPlay add the writing of `[tv]
// on` and the saving of the desk. The hot key chooses between those two by the pasteboard's change
// count, kept in tvClipSeen so that one copied link is taken up once.
constexpr size_t kDeskTilesClipLimit = 2000;

void writeDeskTilesTvOn(AppConfig& config, bool on) {
    if (auto saved = config.set("tv", "on", on ? "true" : "false"); !saved)
        Log::warn("tv: not saved to vorn.toml \u2014 " + saved.error());
}

}  // namespace

// Asking for the state the tile is already in does nothing. Settings are left alone, so the start
// can restore the tile without rewriting them.
void DeskTiles::setVideoTile(bool on) {
    if (on) {
        if (video) return;
        video = VideoTile::make(wm.primaryHeight);
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        video->onError = [weak](const TVLink::Target& target, int code) {
            auto self = weak.lock();
            auto flash = [&self](const std::string& text) {
                if (self) self->consoleWindows->flash(text);
            };
            // These codes mean the video may not be played embedded, so it opens in the browser.
            // Only the flash needs the desk; the link opens even when the desk is gone. Without a
            // watch URL the general message below shows the code.
            if ((code == 150 || code == 101) && target.watchURL()) {
                flash("TV \u00b7 CAN'T PLAY THAT HERE \u2014 OPENED IN THE BROWSER");
                URLOpener::open(*target.watchURL());
                return;
            }
            if (code == 100) return flash("TV \u00b7 VIDEO NOT FOUND OR PRIVATE");
            flash("TV \u00b7 COULD NOT PLAY " + target.label() + " (" + std::to_string(code) + ")");
        };
        wm.addNative(video->window, "VORN\u00b7TV");
        Log::info("VORN\u00b7TV on");
        return;
    }
    if (!video) return;
    // Keeps the tile alive until its window is off the desk and out of sight.
    auto tile = video;
    wm.remove(tile->window->windowNumber());
    tile->window->orderOut();
    video.reset();
    Log::info("VORN\u00b7TV off");
}

void DeskTiles::toggleVideoTile() {
    setVideoTile(!video);
    writeDeskTilesTvOn(configFile(), video != nullptr);
    wm.persist();
}

void DeskTiles::tvKey() {
    Pasteboard& board = Pasteboard::general();
    if (board.changeCount() != tvClipSeen) {
        // Recorded before the text is examined, so a copy that is no link is looked at once and
        // the key then toggles the tile. With 5 seen and the count at 7, a link plays; the next
        // press finds 7 again and toggles.
        tvClipSeen = board.changeCount();
        auto text = board.string();
        if (text && text->size() < kDeskTilesClipLimit && TVLink::parse(*text, false)) {
            tvPlay(std::nullopt);
            return;
        }
    }
    toggleVideoTile();
}

CommandResult DeskTiles::tvPlay(const std::optional<std::string>& argument) {
    Pasteboard& board = Pasteboard::general();
    std::string text = argument ? *argument : board.string().value_or("");
    auto target = TVLink::parse(text, argument.has_value());
    // Refused before anything changes: the tile stays as it was and the clipboard is not marked as
    // seen.
    if (!target)
        return CommandResult::refusal(ReplyCode::notFound,
                                      argument ? "not a YouTube link or video id: " + VerbWords::firstCharacters(*argument, 80)
                                               : std::string("no YouTube link on the clipboard"));
    // Marks the clipboard as used, so the next hot key toggles the tile instead of playing the
    // same link again. Playing an argument leaves a freshly copied link for the key.
    if (!argument) tvClipSeen = board.changeCount();
    if (!video) {
        setVideoTile(true);
        writeDeskTilesTvOn(configFile(), true);
        wm.persist();
    }
    if (video) video->play(*target);
    wm.consoleWindows->flash("TV \u00b7 PLAYING " + target->label());
    auto optionalText = [](const std::optional<std::string>& t) { return t ? nlohmann::json(*t) : nlohmann::json(nullptr); };
    return CommandResult::success({{"playing", target->label()},
                                   {"video", optionalText(target->video)},
                                   {"list", optionalText(target->list)},
                                   {"start", target->start},
                                   {"source", argument ? "argument" : "clipboard"}});
}

}  // namespace vorn
