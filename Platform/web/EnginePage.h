#pragma once
// One page of the web engine: a page target with its own session, made in a browser context of its
// own (a view without a persistent store) or the engine's default one (a persistent store's profile),
// or taken over from a window the page opened. Commands given before the page is attached wait for
// it. The page's pictures come as screencast frames (asked for only while the page is shown), its
// script messages through a binding that a shim (PageShim), installed before the page's own scripts,
// offers as window.webkit.messageHandlers.<name>.postMessage; messages from other frames (a
// cross-origin frame is a page of its own, attached automatically) are told apart from the main
// frame's. The shim also reports what a copy put on the engine's clipboard and the cursor the page
// shows; a paste first puts the host's text on the engine's clipboard, and a file chooser the page
// opens is the host's to answer. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/graphics/Image.h"
#include "Platform/web/WebEngine.h"

namespace vorn {

class EnginePage {
public:
    struct Delegate {
        std::function<void()> pictureChanged;
        std::function<void()> finished;
        std::function<void(const std::string& description)> failed;
        // The renderer ended, or the whole engine.
        std::function<void()> crashed;
        // A script message: its handler's name, its body, and the origin of the frame that posted it.
        std::function<void(const std::string& name, const nlohmann::json& body, const std::string& origin, bool mainFrame)> message;
        // The page opened a window (window.open, a link to a new window): its target and address.
        std::function<void(const std::string& targetId, const std::string& url)> opened;
        // The page closed its own window.
        std::function<void()> closed;
        // An element of the page entered (true) or left full screen.
        std::function<void(bool)> fullscreen;
        // A copy or cut in the page (any frame) put this text on the clipboard.
        std::function<void(const std::string& text)> copied;
        // The page shows this CSS cursor under the pointer ("pointer", "text", "default"…).
        std::function<void(const std::string& css)> cursor;
        // What a paste inserts (the pasteboard's text); none: nothing to paste.
        std::function<std::optional<std::string>()> pasteboardText;
        // A file input asks for files (several when `multiple`): `answer` takes the chosen paths,
        // none for a cancel. It may be answered on a later turn, or never.
        std::function<void(bool multiple, std::function<void(const std::vector<std::string>& paths)> answer)> chooseFiles;
    };
    struct Settings {
        std::string userAgent;
        // A context of its own (a view without a persistent store).
        bool ownContext = false;
        // Take over this target (a window the opener's page opened) instead of making one.
        std::string targetId;
        // The page's origin may reach this machine's and its network's addresses (which the engine
        // otherwise refuses to a page of a public origin): granted before each navigation.
        bool localNetwork = false;
    };

    EnginePage(std::shared_ptr<WebEngine> engine, Settings settings, Delegate delegate);
    ~EnginePage();
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    void navigate(const std::string& url);
    void loadHTML(const std::string& html, const std::string& baseURL);
    void reload();
    // The page's size in points and the display's scale (pixels per point).
    void resize(int width, int height, double scale);
    // Frames are asked for only while the page is shown.
    void setShown(bool shown);
    void evaluate(const std::string& script, std::function<void(const nlohmann::json& value, const std::optional<std::string>& error)> done);

    // Input, in the page's coordinates (points, origin top left).
    enum class Mouse { moved, pressed, released };
    void mouse(Mouse kind, double x, double y, int button, int clickCount, int modifiers);
    void wheel(double x, double y, double deltaX, double deltaY);
    // A key; a Command chord's editing command (EngineKey) goes with it, and a paste first puts the
    // pasteboard's text on the engine's clipboard (input after it waits until it has).
    void key(uint16_t macKeyCode, const std::string& characters, uint64_t modifierFlags, bool down);
    void insertText(const std::string& text);
    // Ends the page's renderer, as a crash does.
    void crashRenderer();
    void close();

    const std::shared_ptr<Image>& picture() const { return picture_; }
    uint64_t framesShown() const { return frames_; }
    // Frames are asked of the engine now (the page is shown and attached).
    bool framesAsked() const { return framesOn_; }
    // Attached, with its events and shim in place.
    bool attached() const { return prepared_; }
    const std::string& targetId() const { return targetId_; }
    const std::string& url() const { return url_; }
    // The page's title as the engine last reported it.
    const std::string& title() const { return title_; }
    const std::shared_ptr<WebEngine>& engine() const { return engine_; }

    static constexpr const char* binding = "__vornPostMessage";

private:
    void attach();
    void attached(const std::string& sessionId);
    void prepareSession(const std::string& sessionId, bool main, std::function<void()> ready);
    void heard(const WebEngine::Event& event, const std::string& sessionId, bool main);
    void whenAttached(std::function<void()> job);
    void send(const std::string& method, const nlohmann::json& params, WebEngine::Answer answer = nullptr);
    void startFrames();
    // The screencast stopped and begun again, on the page as it is now.
    void restartFrames();
    // The page's size and scale given to the engine; frames asked for again at them.
    void applySize();
    // Moves the page's window to the engine's screen of the page's scale, then runs `then` (at once
    // when it is there already); moves asked for meanwhile are made one after another.
    void place(std::function<void()> then);
    void moveWindow(const std::pair<int, int>& origin, std::function<void()> done);
    // Grants the page's origin the local network (see Settings), then runs `then`.
    void allowLocalNetwork(const std::string& url, std::function<void()> then);
    void go(const std::string& url);
    // Input in the order it came: held while a paste prepares the engine's clipboard.
    void input(std::function<void()> job);
    void sendKey(const nlohmann::json& params);
    void fileChooser(const nlohmann::json& params, const std::string& sessionId);

    std::shared_ptr<WebEngine> engine_;
    Settings settings_;
    Delegate delegate_;
    std::string contextId_;
    std::string targetId_;
    std::string sessionId_;
    std::string url_;
    std::string title_;
    std::vector<std::function<void()>> waiting_;
    std::vector<uint64_t> listening_;
    uint64_t endedToken_ = 0;
    // Execution contexts of the main session: their origin and whether they are the main frame's.
    std::map<int64_t, std::pair<std::string, bool>> contexts_;
    // Sessions of cross-origin frames: their contexts' origins.
    std::map<std::string, std::map<int64_t, std::string>> frameContexts_;
    std::shared_ptr<Image> picture_;
    uint64_t frames_ = 0;
    int width_ = 800, height_ = 600;
    double scale_ = 1;
    // The scale of the engine's screen the page's window is on (0: not known, a window the opener's
    // page made), whether a move is under way and what waits for it.
    double placedScale_ = 1;
    bool placing_ = false;
    std::vector<std::function<void()>> afterPlacing_;
    int64_t windowId_ = 0;
    bool shown_ = false;
    // A page loaded from text is served at its base address from memory.
    std::optional<std::string> html_;
    std::string htmlURL_;
    bool framesOn_ = false;
    // A navigation while frames flowed: the screencast begins again on the first frame after the
    // new document's load.
    enum class Restart { none, afterLoad, afterFrame };
    Restart restart_ = Restart::none;
    bool holdingInput_ = false;
    // The mouse buttons held down now (left 1, right 2, middle 4).
    int buttons_ = 0;
    std::vector<std::function<void()>> heldInput_;
    bool gone_ = false;
    bool prepared_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
