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
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/files/FileSystem.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/ui/TerminalView.h"
#include "VornCore/agents/ProcessTree.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {

class SerialQueue;
class TermFrameView;
class TermWindow;
class VornTerminalView;
class Window;
struct VornConfig;

class TermTile : public std::enable_shared_from_this<TermTile>, public TerminalViewDelegate {
public:
    // The borderless tile window (Vorn/desk/TermWindow.h) and its content view (TermTileCard.h).
    using TermWindow = vorn::TermWindow;
    class Card;

    // Output handed to the main thread and not yet fed to the screen, above which reading waits.
    static constexpr size_t kMaxQueuedOutput = 4u << 20;
    // Output is fed to the screens in slices of at most this many bytes, and the main thread feeds
    // slices of all tiles, in turn, for at most `feedBudget` seconds in one turn of the main loop
    // before it lets timers, events and other work run; the rest follows in the next turn.
    static constexpr size_t kFeedSlice = 16384;
    static inline double feedBudget = 0.008;

    static std::shared_ptr<TermTile> make(std::string id, std::string crew);
    ~TermTile();
    TermTile(const TermTile&) = delete;
    TermTile& operator=(const TermTile&) = delete;

    const std::string id;
    const std::string crew;
    const std::shared_ptr<TermWindow> window;
    const std::shared_ptr<Card> card;
    // Behind the terminal: crew, state, command, gauges and the state column.
    const std::shared_ptr<TermFrameView> frameView;
    // The terminal itself, in front of the frame.
    const std::shared_ptr<VornTerminalView> term;

    // The terminal font of a configuration: `[term] font` when installed (a missing one is warned
    // about once per run), else "MesloLGS NF", else the system's monospaced face; at `font_size`.
    static Font font(const VornConfig& config);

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
    // Lays the card out for the window's size; a tile on the desk that has not told its holder a
    // size yet tells it now (a new session's program waits for it).
    void fitWindow();

    // The visible screen, each row with trailing blanks removed, rows joined by line feeds.
    std::string screenText() const;
    // The styled runs of the lowest line beginning with "❯": [{"text", "style", "dim"}].
    nlohmann::json promptRuns() const;
    // The holder's last status object (an empty object until one came).
    const nlohmann::json& record() const;
    // False for a session whose command is the agent CLI's (its agent tile tab outlives the window).
    bool endsWithWindow() const;
    bool onDesk() const { return onDesk_; }
    // Hides or shows the card; back on the desk the views are redrawn and the gauges refreshed.
    void setOnDesk(bool onDesk);
    // The state word the frame shows: the holder's word refined by the agent CLI's status.
    std::string shownState() const;
    bool sentSize() const { return sentSize_; }
    const TerminalEmulator& screen() const;
    // Output that came from the holder and waits for its turn to be fed to the screen.
    size_t pendingOutput() const { return pendingOutput_; }

    // The agent's dimmed suggestion on the prompt line, if the screen shows one.
    std::optional<std::string> ghost() const;

    // Delegate of the terminal view.
    void sizeChanged(TerminalView&, int columns, int rows) override;
    void send(TerminalView&, std::string_view bytes) override;
    // Only web and mail links open; a program's output must not launch arbitrary handlers.
    void requestOpenLink(TerminalView&, const std::string& link, const std::map<std::string, std::string>& params) override;
    void clipboardCopy(TerminalView&, std::string_view bytes) override;
    // Never answered: any program in the terminal (a file shown with cat, a remote host) could ask.
    std::optional<std::string> clipboardRead(TerminalView&) override;

    std::function<void(TermTile&)> onGone;
    std::function<void(TermTile&)> onExited;

    // The resident memory of a process and all its descendants. Every tile's tick within the same
    // moment shares one read of the ticking tiles' process trees.
    static uint64_t treeRSS(int64_t pid);
    // Where the process table comes from (tests put their own listing here); none: /proc.
    static inline std::function<std::vector<ProcessTree::Node>()> processListing;

    // One gauge tick: reloads the agent CLI's session file of the session's process and, on the
    // desk, paints the state, records it in the frame's column and fills the memory and context
    // gauges. Runs every `gaugeInterval` while attached, on one timer shared by every attached tile,
    // and whenever the tile comes back on the desk.
    void refreshGauges();
    static constexpr double gaugeInterval = 1.5;
    // The session's process as the holder last told it; none before its first status.
    std::optional<int64_t> sessionPid() const;
    // The agent CLI's session file for the session's process (an empty object when there is none).
    const nlohmann::json& claude() const;
    // How many times a transcript tail has been read for the context gauge.
    int transcriptReads() const { return transcriptReads_; }
    bool gaugesRunning() const { return gaugesRunning_; }

private:
    struct Connection;
    TermTile(std::string id, std::string crew);
    void sendFrame(Bytes frame);
    void pushSize();
    void handle(std::vector<TermZera::Frame> frames);
    // One turn's feeding for every tile with output waiting, within the shared budget; posted again
    // while output waits.
    static void feedTurn();
    // Takes status frames up to the next output and feeds one slice of it; false once nothing waits.
    bool feedSlice();
    void handleStatus(const TermZera::Frame& frame);
    // The read loop ended: once everything read is fed, the tile is gone.
    void connectionEnded();
    void gone();
    void paintState();
    void readClaudeRecord();
    std::optional<ContextGauge> contextGauge();
    void startGauges();
    void stopGauges();
    void retheme();
    // Places the frame over the whole card and the terminal inside the frame's bar and column.
    void place(CGSize size);
    static void readLoop(std::weak_ptr<TermTile> tile, std::shared_ptr<Connection> connection);

    std::shared_ptr<Connection> connection_;
    std::deque<TermZera::Frame> pending_;
    size_t pendingOffset_ = 0;  // bytes of the first waiting output frame already fed
    size_t pendingOutput_ = 0;
    bool feeding_ = false;  // among the tiles the next feed turn serves
    bool ended_ = false;
    bool goneTold_ = false;
    int sock_ = -1;
    bool sentSize_ = false;
    bool exitedTold_ = false;
    bool onDesk_ = true;
    std::unique_ptr<nlohmann::json> record_;
    std::unique_ptr<SerialQueue> readQ_;
    std::unique_ptr<SerialQueue> writeQ_;
    struct Fit;
    std::unique_ptr<Fit> fit_;
    std::unique_ptr<nlohmann::json> claude_;
    // The session folder as it stood when the session file was last found missing from it, and long
    // enough ago that nothing added since could carry the same modification time.
    std::optional<FileSystem::FolderStamp> claudeMissingIn_;
    uint64_t themeObserver_ = 0;
    bool gaugesRunning_ = false;
    std::string gaugeStamp_;
    std::optional<ContextGauge> gaugeCached_;
    int transcriptReads_ = 0;
};

}  // namespace vorn

// Every user of a tile reaches its window.
#include "Vorn/desk/TermWindow.h"
