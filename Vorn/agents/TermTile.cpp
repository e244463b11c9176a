#include "Vorn/agents/TermTile.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/net/StreamSocket.h"
#include "Platform/system/ProcessTable.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agents/TermTileCard.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/agents/VornTerminalView.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agents/NewSession.h"
#include "VornCore/agents/SessionIds.h"
#include "VornCore/agents/TermState.h"
#include "VornCore/agents/TermZera.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using nlohmann::json;

namespace {

// How long an ended tile's last writes may wait on a holder that reads nothing.
constexpr double kCloseBound = 5.0;

// The queues of tiles that have gone: the writer finishing its last frames, the reader waiting for
// the close that follows them (main thread only).
struct ClosingQueues {
    std::shared_ptr<SerialQueue> write, read;
};
std::vector<ClosingQueues>& closingQueues() {
    static std::vector<ClosingQueues> queues;
    return queues;
}

}  // namespace

// One connection: the socket, the writers using it, and the output the main thread still has to
// take. The read loop alone closes the descriptor, after its last read and never while a write is
// under way.
struct TermTile::Connection {
    std::mutex mutex;
    std::condition_variable changed;
    int fd = -1;
    bool closed = false;
    int writers = 0;
    size_t queued = 0;  // output bytes posted to the main thread and not yet handled

    bool write(const Bytes& bytes) {
        int target;
        {
            std::lock_guard lock(mutex);
            if (closed || fd < 0) return false;
            ++writers;
            target = fd;
        }
        bool ok = StreamSocket::sendAll(target, bytes.data(), bytes.size());
        std::lock_guard lock(mutex);
        --writers;
        // A frame cut short leaves the holder out of step with the stream: the connection ends.
        if (!ok) shutDownLocked();
        changed.notify_all();
        return ok;
    }
    void shutDownLocked() {
        closed = true;
        if (fd >= 0) StreamSocket::shutdownBoth(fd);
        changed.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex);
        shutDownLocked();
    }
    void limitSends(double seconds) {
        std::lock_guard lock(mutex);
        if (fd >= 0 && !closed) StreamSocket::limitSends(fd, seconds);
    }
    // Waits while the main thread has too much output in hand; false once the connection closed.
    bool waitForRoom() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return closed || queued < kMaxQueuedOutput; });
        return !closed;
    }
    void queuedMore(size_t n) {
        std::lock_guard lock(mutex);
        queued += n;
    }
    void handled(size_t n) {
        std::lock_guard lock(mutex);
        queued -= std::min(queued, n);
        changed.notify_all();
    }
    void finish() {
        std::unique_lock lock(mutex);
        closed = true;
        changed.wait(lock, [this] { return writers == 0; });
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

namespace {

std::optional<std::string> textMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A status frame's text without its "last_seen" member. The holder sends its status every second,
// stamped with the time: one that changed nothing else is not worth a turn of the main loop.
std::string withoutLastSeen(const std::vector<uint8_t>& payload) {
    std::string text(payload.begin(), payload.end());
    const size_t at = text.find("\"last_seen\":");
    if (at == std::string::npos) return text;
    size_t end = text.find_first_of(",}", at);
    if (end == std::string::npos) return text;
    if (text[end] == ',') ++end;
    return text.erase(at, end - at);
}

}  // namespace

// The window's resizes reach the tile as its terminal view's size changes would.
struct TermTile::Fit final : WindowDelegate {
    TermTile* tile = nullptr;
    void windowDidResize(Window&) override {
        if (tile) tile->fitWindow();
    }
};

std::shared_ptr<TermTile> TermTile::make(std::string id, std::string crew) {
    std::shared_ptr<TermTile> tile(new TermTile(std::move(id), std::move(crew)));
    tile->themeObserver_ = NotificationCenter::defaultCenter().addObserver(
        Theme::paletteDidChange, [weak = std::weak_ptr<TermTile>(tile)](const Notification&) {
            if (auto t = weak.lock()) t->retheme();
        });
    return tile;
}

TermTile::TermTile(std::string id_, std::string crew_)
    : id(std::move(id_)),
      crew(std::move(crew_)),
      window(TermWindow::make(CGRect(0, 0, 900, 600), "VORN·TERM · " + crew)),
      card(std::make_shared<Card>(CGRect(0, 0, 900, 600))),
      frameView(std::make_shared<TermFrameView>()),
      term(std::make_shared<VornTerminalView>(CGRect(0, 0, 800, 500), font(AppConfig::shared().effective()))),
      record_(std::make_unique<json>(json::object())),
      readQ_(std::make_unique<SerialQueue>("vorn.term.read")),
      writeQ_(std::make_unique<SerialQueue>("vorn.term.write")),
      fit_(std::make_unique<Fit>()),
      claude_(std::make_unique<json>(json::object())) {
    fit_->tile = this;
    window->delegate = fit_.get();
    card->setWantsLayer(true);
    card->layer()->cornerRadius = 12;
    card->layer()->masksToBounds = true;
    // The card is owned by the tile; the callback needs no hold on it.
    card->onLayout = [this](CGSize size) { place(size); };
    window->setContentView(card);
    term->terminalDelegate = this;
    term->terminal().setHistoryLimit(size_t(AppConfig::shared().effective().termScrollback));
    retheme();
    card->addSubview(frameView);
    card->addSubview(term);
    frameView->setCrew(crew);
    place(card->bounds().size);
}

TermTile::~TermTile() {
    stopGauges();
    NotificationCenter::defaultCenter().removeObserver(themeObserver_);
    card->onLayout = nullptr;
    term->terminalDelegate = nullptr;
    // The window may outlive the tile in the desk's records.
    if (window->delegate == fit_.get()) window->delegate = nullptr;
    if (connection_) {
        // Frames handed over just before the end (an ended session's kill) still reach the holder:
        // the connection is let go on the write queue, after them, and never on a clock that a busy
        // machine's scheduler could outrun. A holder that stops reading holds a write up for
        // kCloseBound at most. The queue lives on until then, off the main thread, and goes back to
        // the main loop to be ended once it is idle.
        connection_->limitSends(kCloseBound);
        ClosingQueues queues{std::shared_ptr<SerialQueue>(std::move(writeQ_)), std::shared_ptr<SerialQueue>(std::move(readQ_))};
        closingQueues().push_back(queues);
        // The read loop wakes with the shut-down socket and closes it; both queues end on the main
        // loop once that is done.
        queues.write->async([c = connection_, poster = RunLoop::main().poster(), done = queues.write.get()] {
            c->release();
            poster.post([done] {
                auto& closing = closingQueues();
                for (auto it = closing.begin(); it != closing.end(); ++it)
                    if (it->write.get() == done) {
                        closing.erase(it);
                        break;
                    }
            });
        });
    }
    writeQ_.reset();
    readQ_.reset();
}

bool TermTile::attach() {
    if (connection_ || !SessionIds::isHolderId(id)) return false;
    auto fd = StreamSocket::connectUnix(LaneLink::sessionsFolder() + "/" + id + ".sock");
    if (!fd) return false;
    connection_ = std::make_shared<Connection>();
    connection_->fd = *fd;
    sock_ = *fd;
    readQ_->async([weak = weak_from_this(), c = connection_] { readLoop(weak, c); });
    startGauges();
    // A tile whose size never changes after attaching still tells the holder its size.
    RunLoop::main().after(2.5, [weak = weak_from_this()] {
        if (auto tile = weak.lock(); tile && !tile->sentSize_ && tile->sock_ >= 0) tile->pushSize();
    });
    return true;
}

void TermTile::close() {
    stopGauges();
    if (connection_) connection_->release();
    sock_ = -1;
}

void TermTile::readLoop(std::weak_ptr<TermTile> tile, std::shared_ptr<Connection> connection) {
    auto poster = RunLoop::main().poster();
    std::vector<uint8_t> buffer(65536);
    TermZera::Decoder decoder;
    int fd;
    {
        std::lock_guard lock(connection->mutex);
        fd = connection->fd;
    }
    std::string lastStatus;
    while (connection->waitForRoom()) {
        ssize_t n = StreamSocket::receive(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        auto frames = decoder.push(buffer.data(), size_t(n));
        if (decoder.fault()) break;
        std::erase_if(frames, [&](const TermZera::Frame& f) {
            if (f.type != TermZera::kJson) return false;
            std::string status = withoutLastSeen(f.payload);
            if (status == lastStatus) return true;
            lastStatus = std::move(status);
            return false;
        });
        if (frames.empty()) continue;
        size_t output = 0;
        for (const auto& f : frames)
            if (f.type == TermZera::kOutput) output += f.payload.size();
        connection->queuedMore(output);
        poster.post([tile, connection, frames = std::move(frames), output]() mutable {
            // The tile counts its output as handled when it feeds it; a gone tile feeds nothing.
            if (auto t = tile.lock(); t && t->connection_ == connection) t->handle(std::move(frames));
            else connection->handled(output);
        });
    }
    connection->finish();
    poster.post([tile] {
        if (auto t = tile.lock()) t->connectionEnded();
    });
}

void TermTile::place(CGSize size) {
    frameView->setFrame(CGRect(0, 0, size.width, size.height));
    // 24 points at the left for the state column, 32 at the top for the bar, 4 at the other edges;
    // the card is not flipped, so the terminal's origin is its bottom-left corner.
    term->setFrame(CGRect(24, 4, std::max(size.width - 28, 0.0), std::max(size.height - 36, 0.0)));
}

void TermTile::retheme() {
    const Palette& palette = Theme::palette();
    card->layer()->backgroundColor = toColor(palette.ground);
    term->setNativeBackgroundColor(toColor(palette.ground));
    term->setNativeForegroundColor(toColor(palette.text));
    term->setCaretColor(toColor(palette.primary));
    frameView->setNeedsDisplay();
}

Font TermTile::font(const VornConfig& config) {
    static bool warned = false;
    const double size = config.termFontSize;
    std::vector<std::string> candidates;
    if (config.termFont) candidates.push_back(*config.termFont);
    candidates.push_back("MesloLGS NF");
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& name = candidates[i];
        if (auto found = Font::named(name, size)) return *found;
        if (auto found = Font::family(name, size, Font::Weight::regular)) return *found;
        const bool configured = config.termFont && i == 0;
        if (configured && !warned) {
            warned = true;
            Log::warn("term: font \"" + name + "\" isn't installed \u2014 falling back");
        }
    }
    return Font::monospacedSystem(size);
}

const TerminalEmulator& TermTile::screen() const { return term->terminal(); }

namespace {

// Asks the holder for its status only when the session changes: the status it sends every second
// otherwise changes nothing the tile shows, and would wake the tile's reader each second for nothing.
// Sent after the first size, since a holder waiting for its first viewer's size reads nothing before.
Bytes quietOp() { return TermZera::json(json{{"op", "quiet"}}); }

}  // namespace

void TermTile::sizeChanged(TerminalView&, int columns, int rows) {
    if (sock_ < 0) return;
    const bool first = !sentSize_;
    sentSize_ = true;
    sendFrame(TermZera::json(json{{"op", "resize"}, {"cols", columns}, {"rows", rows}}));
    if (first) sendFrame(quietOp());
}

void TermTile::send(TerminalView&, std::string_view bytes) { sendFrame(TermZera::frame(TermZera::kInput, bytes)); }

void TermTile::requestOpenLink(TerminalView&, const std::string& link, const std::map<std::string, std::string>&) {
    if (!URLOpener::isURL(link)) return;
    const std::string scheme = UnicodeText::lower(link.substr(0, link.find(':')));
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return;
    URLOpener::open(link);
}

void TermTile::clipboardCopy(TerminalView&, std::string_view bytes) {
    Pasteboard::general().clearContents();
    Pasteboard::general().setString(UnicodeText::sanitized(bytes));
}

std::optional<std::string> TermTile::clipboardRead(TerminalView&) { return std::nullopt; }

std::string TermTile::shownState() const {
    return TermState::shown(textMember(*record_, "state"), textMember(*claude_, "status"));
}

void TermTile::paintState() {
    frameView->setState(shownState());
    auto command = record_->find("command");
    if (command == record_->end() || !command->is_array()) return;
    std::string line;
    for (const auto& word : *command) {
        if (!word.is_string()) return;
        if (!line.empty()) line.push_back(' ');
        line += word.get<std::string>();
    }
    frameView->setCommand(line);
}

void TermTile::setOnDesk(bool onDesk) {
    if (onDesk == onDesk_) return;
    onDesk_ = onDesk;
    card->setHidden(!onDesk);
    if (!onDesk) return;
    term->setNeedsDisplay();
    frameView->setNeedsDisplay();
    refreshGauges();
}

namespace {

// The tiles with output waiting, served in turn, and the feed turn posted for them: alive while
// the job is queued, so that a loop that goes away with the job in it leaves none behind.
struct FeedQueue {
    std::deque<std::weak_ptr<TermTile>> tiles;
    std::weak_ptr<int> posted;

    void post(void (*turn)()) {
        if (!posted.expired()) return;
        auto ticket = std::make_shared<int>(0);
        posted = ticket;
        RunLoop::main().post([ticket, turn] { turn(); });
    }
};

FeedQueue& feedQueue() {
    static FeedQueue queue;
    return queue;
}

}  // namespace

void TermTile::handle(std::vector<TermZera::Frame> frames) {
    for (auto& f : frames) {
        if (f.type != TermZera::kOutput && f.type != TermZera::kJson) continue;
        if (f.type == TermZera::kOutput) pendingOutput_ += f.payload.size();
        pending_.push_back(std::move(f));
    }
    // The reader hands over every socket read as its own job, and many can come in one turn: they
    // only queue their frames, and one feed turn serves them all within one budget.
    if (pending_.empty() || feeding_) return;
    feeding_ = true;
    feedQueue().tiles.push_back(weak_from_this());
    feedQueue().post(feedTurn);
}

void TermTile::feedTurn() {
    FeedQueue& queue = feedQueue();
    queue.posted.reset();
    const auto started = std::chrono::steady_clock::now();
    auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    // One slice of each tile in turn, so that a flood in one tile does not hold up the others; at
    // least one slice a turn, however small the budget.
    bool fed = false;
    while (!queue.tiles.empty() && (!fed || spent() < feedBudget)) {
        auto tile = queue.tiles.front().lock();
        queue.tiles.pop_front();
        if (!tile) continue;
        fed = true;
        if (tile->feedSlice()) {
            queue.tiles.push_back(tile);
        } else {
            tile->feeding_ = false;
            if (tile->ended_) tile->gone();
        }
    }
    if (!queue.tiles.empty()) queue.post(feedTurn);
}

bool TermTile::feedSlice() {
    while (!pending_.empty()) {
        TermZera::Frame& f = pending_.front();
        if (f.type == TermZera::kJson) {
            TermZera::Frame status = std::move(f);
            pending_.pop_front();
            handleStatus(status);
            continue;
        }
        const size_t n = std::min(kFeedSlice, f.payload.size() - pendingOffset_);
        term->feed(std::string_view(reinterpret_cast<const char*>(f.payload.data()) + pendingOffset_, n));
        pendingOffset_ += n;
        pendingOutput_ -= n;
        if (connection_) connection_->handled(n);
        if (pendingOffset_ == f.payload.size()) {
            pending_.pop_front();
            pendingOffset_ = 0;
        }
        break;
    }
    // Status frames behind the last output are handled with it.
    while (!pending_.empty() && pending_.front().type == TermZera::kJson) {
        TermZera::Frame status = std::move(pending_.front());
        pending_.pop_front();
        handleStatus(status);
    }
    return !pending_.empty();
}

void TermTile::connectionEnded() {
    ended_ = true;
    // What the holder sent last is shown (and its exit told) before the tile is gone.
    if (pending_.empty()) gone();
}

void TermTile::gone() {
    if (goneTold_) return;
    goneTold_ = true;
    stopGauges();
    if (onGone) onGone(*this);
}

void TermTile::handleStatus(const TermZera::Frame& f) {
    json doc = json::parse(f.payload.begin(), f.payload.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;
    *record_ = std::move(doc);
    paintState();
    auto state = record_->find("state");
    if (state != record_->end() && state->is_string() && *state == "exited" && !exitedTold_) {
        exitedTold_ = true;
        if (onExited) onExited(*this);
    }
}

void TermTile::sendFrame(Bytes frame) {
    if (sock_ < 0 || !connection_ || frame.empty()) return;
    writeQ_->async([c = connection_, frame = std::move(frame)] { c->write(frame); });
}

void TermTile::kill() {
    // A holder still waiting for its first viewer's size reads nothing else and would drop the kill,
    // leaving itself and its program running unseen: the size goes first, the kill right after it.
    if (sock_ >= 0 && !sentSize_) pushSize();
    sendFrame(TermZera::json(json{{"op", "kill"}}));
}

void TermTile::keys(const Bytes& bytes) { sendFrame(TermZera::frame(TermZera::kInput, bytes)); }

void TermTile::hail(const std::string& text) {
    sendFrame(TermZera::frame(TermZera::kInput, text));
    RunLoop::main().after(0.25, [weak = weak_from_this()] {
        if (auto tile = weak.lock()) tile->sendFrame(TermZera::frame(TermZera::kInput, std::string_view("\r")));
    });
}

void TermTile::fitWindow() {
    place(card->bounds().size);
    if (sock_ >= 0 && !sentSize_) pushSize();
}

void TermTile::pushSize() {
    const bool first = !sentSize_;
    sentSize_ = true;
    sendFrame(TermZera::json(json{{"op", "resize"}, {"cols", term->columns()}, {"rows", term->rows()}}));
    if (first) sendFrame(quietOp());
}

std::string TermTile::screenText() const {
    std::string text;
    for (int r = 0; r < screen().rows(); ++r) {
        if (r) text.push_back('\n');
        text += screen().rowText(r);
    }
    return text;
}

nlohmann::json TermTile::promptRuns() const {
    json runs = json::array();
    int line = -1;
    for (int r = screen().rows() - 1; r >= 0; --r)
        if (screen().rowText(r).rfind("\u276F", 0) == 0) {
            line = r;
            break;
        }
    if (line < 0) return runs;
    std::string text, key;
    auto closeRun = [&] {
        if (text.empty()) return;
        for (auto& c : text)
            if (c == '\0') c = ' ';
        if (!UnicodeText::trimWhite(text).empty())
            runs.push_back({{"text", text}, {"style", key}, {"dim", key.rfind("dim=true", 0) == 0}});
    };
    for (int col = 0; col < screen().columns(); ++col) {
        auto cell = screen().cell(line, col);
        std::string cellKey = std::string("dim=") + (cell.dim ? "true" : "false") + " fg=" + cell.foreground;
        if (cellKey != key) {
            closeRun();
            text.clear();
            key = cellKey;
        }
        if (cell.character.empty()) text.push_back('\0');
        else text += cell.character;
    }
    closeRun();
    return runs;
}

const nlohmann::json& TermTile::record() const { return *record_; }

bool TermTile::endsWithWindow() const {
    // A command that is not a list of texts counts as none, which is the agent CLI's default.
    std::vector<std::string> command;
    if (auto c = record_->find("command"); c != record_->end() && c->is_array()) {
        for (const auto& w : *c) {
            if (!w.is_string()) {
                command.clear();
                break;
            }
            command.push_back(w.get<std::string>());
        }
    }
    return !NewSessions::hasDerodadodeTab(command);
}

}  // namespace vorn
