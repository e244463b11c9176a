#pragma once
// The terminal tile of one holder session: a viewer on the session's unix socket that feeds the
// holder's terminal output into a terminal screen, keeps the holder's last status object, and sends
// keys, prompts, size changes and the kill op. Its window is one of the application's own tiles,
// "VORN·TERM · <crew>". Everything public is used on the main thread; callbacks are called there.
//
// The socket is read on "vorn.term.read" and written on "vorn.term.write". Output waits on the read
// side while more than a few MiB are queued for the main thread, so a program that floods its
// terminal slows itself down instead of the desk. Letting go of the tile (or `close()`) shuts the
// socket down; the read loop closes it after its last read, and writes still queued find the
// connection closed, so a descriptor number the system has reused never receives them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/terminal/TerminalEmulator.h"
#include "VornCore/agents/TermZera.h"

namespace vorn {

class SerialQueue;
class Window;

class TermTile : public std::enable_shared_from_this<TermTile> {
public:
    // Output handed to the main thread and not yet fed to the screen, above which reading waits.
    static constexpr size_t kMaxQueuedOutput = 4u << 20;

    static std::shared_ptr<TermTile> make(std::string id, std::string crew);
    ~TermTile();
    TermTile(const TermTile&) = delete;
    TermTile& operator=(const TermTile&) = delete;

    const std::string id;
    const std::string crew;
    const std::shared_ptr<Window> window;

    // Connects to <sessions>/<id>.sock and starts reading; false when nothing listens there (or the
    // path is too long for a unix socket address).
    bool attach();
    // Shuts the connection down; the tile is gone for good once its read loop ends.
    void close();
    bool attached() const { return sock_ >= 0; }

    void kill();
    // Types the text, then presses Return 0.25 s later (while the tile still exists).
    void hail(const std::string& text);
    void keys(const Bytes& bytes);
    // The terminal's size changed: the holder hears it at once while attached.
    void setSize(int rows, int columns);
    // Sizes the terminal to the window's content (a cell of 7.2 × 15 points inside the frame's
    // margins); called when the window is laid out, so a tile on the desk tells its holder at once.
    void fitWindow();

    // The visible screen, each row with trailing blanks removed, rows joined by line feeds.
    std::string screenText() const;
    // The styled runs of the lowest line beginning with "❯": [{"text", "style", "dim"}].
    nlohmann::json promptRuns() const;
    // The holder's last status object (an empty object until one came).
    const nlohmann::json& record() const;
    // False for a session whose command is the agent CLI's (its agent tile tab outlives the window).
    bool endsWithWindow() const;
    bool onDesk = true;
    bool sentSize() const { return sentSize_; }
    const TerminalEmulator& screen() const { return screen_; }

    std::function<void(TermTile&)> onGone;
    std::function<void(TermTile&)> onExited;

    // The resident memory of a process and all its descendants, from one read of the process table.
    static uint64_t treeRSS(int64_t pid);

private:
    struct Connection;
    TermTile(std::string id, std::string crew);
    void sendFrame(Bytes frame);
    void pushSize();
    void handle(std::vector<TermZera::Frame> frames, size_t outputBytes);
    static void readLoop(std::weak_ptr<TermTile> tile, std::shared_ptr<Connection> connection);

    std::shared_ptr<Connection> connection_;
    int sock_ = -1;
    bool sentSize_ = false;
    bool exitedTold_ = false;
    TerminalEmulator screen_;
    std::unique_ptr<nlohmann::json> record_;
    std::unique_ptr<SerialQueue> readQ_;
    std::unique_ptr<SerialQueue> writeQ_;
    struct Fit;
    std::unique_ptr<Fit> fit_;
};

}  // namespace vorn
