#pragma once
// The document viewer tile "VORN·DOC": one file at a time, beside the window it was shown for. It
// refuses what it will not load (missing, not a regular file, text over 24 MB), keeps the five most
// recent documents ("doc.recents"), repaints 0.12 s after the file changes on disk, follows the
// document's links, copies the document or its path, and re-colours with the theme. Text-like
// documents and pictures are painted by the viewer page (through the "vorn:" scheme); films and
// sounds play in a player view. Main thread only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"
#include "VornCore/documents/DocumentType.h"

namespace vorn {

class ChromeStrip;
class FileWatcher;
class MediaPlayerView;
class PDFView;
class Menu;
class RunLoop;
class TileWindow;
class View;
class VornSchemeHandler;
class WebView;
struct CGPoint;

class DocumentViewer : public std::enable_shared_from_this<DocumentViewer> {
public:
    struct ShowError {
        enum class Kind { failed, tooLarge };
        Kind kind = Kind::failed;
        std::string text;  // failed: the whole message
        uint64_t bytes = 0;  // tooLarge: the file's size
        std::string description() const;
    };

    // Builds the window and loads the page; `resources` holds "Viewer/" and "Fonts/".
    static std::shared_ptr<DocumentViewer> make(RunLoop& loop, const std::string& resources);
    static std::shared_ptr<DocumentViewer> make();
    ~DocumentViewer();

    std::shared_ptr<TileWindow> window;
    std::shared_ptr<ChromeStrip> chrome;
    std::shared_ptr<View> card, content;
    std::shared_ptr<WebView> web;
    std::shared_ptr<PDFView> pdf;  // made on first use and kept
    std::shared_ptr<MediaPlayerView> player;
    std::shared_ptr<VornSchemeHandler> handler;

    std::optional<std::string> url;  // the file shown, links resolved
    std::optional<DocumentType> type;
    bool pageReady = false;
    std::optional<std::pair<std::string, std::optional<std::string>>> pending;
    double shownAt = -1e18;
    std::optional<pid_t> anchorPID;

    std::function<void(const std::string& path)> onPickRecent;
    std::function<void()> onClose;
    std::function<void(const std::string& error)> onFollowFailed;

    static constexpr double debounceSeconds = 0.12;
    static constexpr double pageTimeout = 60;

    // Shows a file (an absolute path), scrolled to `fragment` when one is given. A refusal leaves the
    // document shown before, its watcher and the recents as they were.
    Result<void, ShowError> show(const std::string& path, const std::optional<std::string>& fragment = std::nullopt);
    void dropMedia();
    void retheme();
    void copyToPasteboard();
    // The strip's right-click menu, opened at `point` of `view`.
    std::shared_ptr<Menu> contextMenu(View& view, CGPoint point);
    // Paints the shown document again (the context menu's RELOAD, a change on disk).
    void reload();
    // The web view's content process dies (the desk driver's "crash", a test).
    void simulateWebCrash();
    bool watching() const;

    static std::vector<std::string> recents();

private:
    struct Paint;
    DocumentViewer(RunLoop& loop, const std::string& resources);
    void build();
    void loadPage();
    void layoutCard();
    Result<Paint, ShowError> prepare(const std::string& path, const std::optional<std::string>& fragment, bool reloaded) const;
    void apply(const Paint& paint);
    void render(const std::string& payloadCall);
    void watch();
    void changed();
    void onMessage(const nlohmann::json& body);
    void webSurface();
    void mediaSurface(const std::string& path);
    void pdfSurface(const std::string& path);

    RunLoop& loop_;
    std::unique_ptr<FileWatcher> watcher_;
    std::optional<uint64_t> watchId_;
    uint64_t debounce_ = 0;
};

}  // namespace vorn
