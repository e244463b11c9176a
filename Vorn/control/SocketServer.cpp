#include "Vorn/control/SocketServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>

#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/files/Paths.h"
#include "Platform/net/LineServer.h"
#include "Vorn/control/CommandTable.h"
#include "Vorn/base/DeferredReply.h"
#include "Vorn/control/StatusSnapshot.h"
#include "Vorn/agents/ControlCaller.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/base/Log.h"
#include "VornCore/control/ClaimedDispatch.h"
#include "VornCore/control/ControlRequest.h"

namespace vorn {

namespace {
// Unsent subscriber bytes beyond this mean the client is not keeping up.
constexpr size_t subscriberBacklog = 65536;
// How long quitting waits for the last lines ("bye") to leave.
constexpr double goodbyeSeconds = 1.0;

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}
}  // namespace

// Shared with jobs on the main loop, which may run after the server is gone: touched there only.
struct SocketServer::MainSide {
    SocketServer* server = nullptr;
    DeskControl* wm = nullptr;
};

// One request connection, from accept to its reply (server thread).
struct SocketServer::Connection {
    std::string bytes;
    uint64_t readTimer = 0;
    uint64_t deadline = 0;  // the first deadline, then the grace one
    bool answered = false;  // the request is complete; later bytes are ignored
    std::shared_ptr<ClaimedJob<CommandResult>> job;
    std::shared_ptr<DirectReply> direct;  // set with `job`
    pid_t peer = 0;  // the client's process, from its credentials
};

// A subscriber as the write side sees it (server thread).
struct SocketServer::Wire {
    bool discarding = false;  // lines were dropped; everything waits for the overflow lines
    int64_t firstDropped = 0;  // the number of the first line dropped, while discarding
};

// A subscriber as the main thread sees it.
struct SocketServer::Subscriber {
    uint64_t client = 0;
    std::set<std::string> kinds;
    EventStream::Coalescer coalescer;
    EventStream::Outbox outbox;
    bool dead = false;
};

SocketServer::SocketServer(RunLoop& main) : SocketServer(main, Options()) {}

SocketServer::SocketServer(RunLoop& main, Options options)
    : main_(main),
      options_(std::move(options)),
      side_(std::make_shared<MainSide>()),
      mainWaits_(main),
      status_(std::make_unique<StatusSnapshot>(mainWaits_)) {
    if (options_.path.empty()) options_.path = socketPath();
    side_->server = this;
    loop_ = std::make_unique<RunLoop>();
}

SocketServer::~SocketServer() {
    side_->server = nullptr;
    side_->wm = nullptr;
    if (flushTimer_) main_.cancel(flushTimer_);
    if (statusObserver_) mainWaits_.removeBeforeWaiting(statusObserver_);
    if (!thread_.joinable()) return;
    // Let the last lines (a "bye") leave, for a moment at most, then end the thread.
    double until = loop_->now() + goodbyeSeconds;
    std::function<void()> waitForGoodbyes;
    waitForGoodbyes = [this, until, &waitForGoodbyes] {
        if (wires_.empty() || loop_->now() >= until) {
            loop_->stop();
            return;
        }
        loop_->after(0.01, waitForGoodbyes);
    };
    loop_->post([this, &waitForGoodbyes] {
        // Requests still waiting are closed unanswered; subscribers keep what they were sent.
        for (auto& [client, conn] : connections_) lines_->close(client);
        connections_.clear();
        waitForGoodbyes();
    });
    thread_.join();
}

std::string SocketServer::socketPath() { return Paths::join(Paths::parent(StateStore::url()), "vorn.sock"); }

void SocketServer::start(DeskControl& wm) {
    side_->wm = &wm;
    if (thread_.joinable()) return;
    const std::string& path = options_.path;
    std::promise<Result<void, std::string>> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] {
        LineServer::Handlers handlers;
        handlers.connected = [this](uint64_t client, const PeerCredentials& peer) {
            connected(client, peer.uid, peer.pid);
        };
        handlers.bytes = [this](uint64_t client, std::string_view chunk, bool end) { received(client, chunk, end); };
        handlers.closed = [this](uint64_t client, LineServer::CloseReason why) {
            clientClosed(client, why == LineServer::CloseReason::writeError ||
                                     why == LineServer::CloseReason::queueFull);
        };
        LineServer::Limits limits;
        limits.backlog = 64;
        limits.mode = 0600;
        limits.maxQueued = 1u << 20;
        lines_ = std::make_unique<LineServer>(*loop_, std::move(handlers), limits);
        setupQueue_ = std::make_unique<SerialQueue>("vorn.setup", *loop_);
        auto listened = lines_->listen(options_.path);
        bool ok = bool(listened);
        started.set_value(std::move(listened));
        if (ok) loop_->run();
        lines_.reset();
        setupQueue_.reset();
    });
    auto listened = result.get();
    if (!listened) {
        Log::warn("socket: bind/listen failed (" + listened.error() + ")");
        thread_.join();
        return;
    }
    listening_ = true;
    statusObserver_ = mainWaits_.addBeforeWaiting([side = side_](uint64_t wait) {
        if (side->server) side->server->publishStatus(wait);
    });
    Log::info("socket: listening at " + path);
}

// Main thread, before the loop waits: the `status` reply for that wait, while someone asks.
void SocketServer::publishStatus(uint64_t wait) {
    if (!side_->wm || !status_->wanted(main_.now()) || side_->wm->statusFollowsPointer()) return;
    status_->publish(wait, CommandTable::dispatch("status", {}, *side_->wm).replyLine());
}

void SocketServer::detach() { side_->wm = nullptr; }

bool SocketServer::listening() const { return listening_; }

void SocketServer::setSetupRun(SetupRun run) {
    // Set before start(); read on the setup queue only.
    setupRun_ = std::move(run);
}

// ---- Server thread: requests ----

void SocketServer::connected(uint64_t client, uid_t uid, pid_t pid) {
    if (uid != options_.owner) {
        // The socket drives the desk and runs commands: it serves its own user only.
        if (!refusedPeerLogged_) {
            refusedPeerLogged_ = true;
            Log::warn("socket: refused a peer of uid " + std::to_string(uid) + " (pid " + std::to_string(pid) + ")");
        }
        lines_->close(client);
        return;
    }
    auto conn = std::make_shared<Connection>();
    conn->peer = pid;
    conn->readTimer = loop_->after(options_.readTimeout, [this, client] {
        // A client that never finishes its request is closed unanswered.
        auto it = connections_.find(client);
        if (it == connections_.end() || it->second->answered) return;
        connections_.erase(it);
        lines_->close(client);
    });
    connections_[client] = std::move(conn);
}

void SocketServer::received(uint64_t client, std::string_view chunk, bool end) {
    auto it = connections_.find(client);
    if (it == connections_.end() || it->second->answered) {
        // A subscriber that hung up its side is done.
        if (end && wires_.count(client)) lines_->close(client);
        return;
    }
    Connection& conn = *it->second;
    size_t room = ControlRequest::maxBytes - conn.bytes.size();
    bool full = chunk.size() >= room;
    conn.bytes.append(chunk.substr(0, std::min(room, chunk.size())));
    if (end && conn.bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        // Nothing was asked: nothing is answered.
        loop_->cancel(conn.readTimer);
        connections_.erase(it);
        lines_->close(client);
        return;
    }
    if (!full && !end && ControlRequest::framing(conn.bytes) == ControlRequest::Framing::incomplete) return;
    answerRequest(client);
}

void SocketServer::answerRequest(uint64_t client) {
    auto conn = connections_.at(client);
    conn->answered = true;
    loop_->cancel(conn->readTimer);
    auto request = ControlRequest::parse(conn->bytes);
    conn->bytes.clear();
    conn->bytes.shrink_to_fit();
    if (!request) return reply(client, CommandResult::refusal(ReplyCode::usage, request.error()).replyLine());
    if (request->cmd == "subscribe") return requestSubscription(client, request->args);
    if (request->cmd == "setup" && !request->args.empty() && request->args[0] == "messages") {
        // Answered off the main thread, so it answers even while the desk is busy.
        std::function<CommandResult()> work = [run = setupRun_, args = request->args] {
            if (run) return run(args);
            return CommandResult::refusal(ReplyCode::notRun, "setup: not available yet");
        };
        std::function<void(CommandResult)> done = [this, client](CommandResult r) { reply(client, r.replyLine()); };
        setupQueue_->async(std::move(work), std::move(done));
        return;
    }
    // Snap switches are queued here, in the order asked, on their own worker: two that overlap run
    // one after the other.
    if (CommandTable::queueSnap(request->cmd, request->args, [back = loop_->poster(), this, client](CommandResult result) {
            back.post([this, client, result] { reply(client, result.replyLine()); });
        }))
        return;
    if (auto work = CommandTable::toolWork(request->cmd, request->args)) {
        // An outside tool may take seconds per run: it runs on a thread of its own and is answered
        // when it ends, while the desk goes on answering. A reply for a server that has gone is dropped
        // with its loop.
        Background::run("vorn.control.tool", [work = std::move(work), back = loop_->poster(), this, client] {
            CommandResult result = work();
            back.post([this, client, result] { reply(client, result.replyLine()); });
        });
        return;
    }
    // A refusal that the words alone decide costs the main thread nothing and is answered at once.
    if (auto answer = CommandTable::answerFromWords(request->cmd, request->args))
        return reply(client, answer->replyLine());
    // The desk's status as the main loop left it when it began to wait, if it still waits: the same
    // answer the main thread would give now, without waking it.
    if (request->cmd == "status")
        if (auto line = status_->asked()) {
            statusAnsweredHere_.fetch_add(1);
            return reply(client, *line);
        }
    claim(client, std::move(request->cmd), std::move(request->args));
}

// The one answer of a claimed request, given by whichever side gets to it first: the main thread
// with the command's result, written straight to its own descriptor of the socket, or the server
// thread with "still running".
// The side that takes it owns the descriptor from then on; the server thread also owns it once the
// job is abandoned (the main thread then never runs it). Released as soon as it is no longer needed,
// so that the client sees the end of its reply when the server closes its own descriptor.
struct SocketServer::DirectReply {
    explicit DirectReply(int fd) : fd(fd) {}
    ~DirectReply() { release(); }
    DirectReply(const DirectReply&) = delete;
    DirectReply& operator=(const DirectReply&) = delete;
    bool take() { return !taken.exchange(true); }
    void release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    int fd;
    std::atomic<bool> taken{false};
    // The main thread wrote the whole answer and ended the stream: the server thread only closes its
    // own descriptor, when the caller hangs up (the line server drops it) or at the deadline.
    std::atomic<bool> delivered{false};
};

void SocketServer::claim(uint64_t client, std::string cmd, std::vector<std::string> args) {
    auto job = std::make_shared<ClaimedJob<CommandResult>>();
    auto direct = std::make_shared<DirectReply>(lines_->duplicateSocket(client));
    connections_.at(client)->job = job;
    connections_.at(client)->direct = direct;
    const pid_t peer = connections_.at(client)->peer;
    auto back = loop_->poster();
    main_.post([job, direct, side = side_, cmd, args = std::move(args), back, client, peer, this] {
        if (!job->start()) {
            Log::warn("socket: dropped '" + cmd + "' \u2014 its caller was already told busy, not run");
            return;
        }
        ControlCaller::Scope caller(peer > 0 ? std::optional<int64_t>(peer) : std::nullopt);
        // The caller is answered from here, without waiting for the server thread to wake; only a
        // reply larger than the socket takes at once leaves the rest to the server thread. A command
        // that answers later (DeferredReply) sends the same way when its answer comes.
        auto deliver = [job, direct, back, client, this](CommandResult result) {
            std::string line = result.replyLine();
            job->finish(std::move(result));
            size_t sent = 0;
            if (direct->take() && direct->fd >= 0) {
                while (sent < line.size()) {
                    const ssize_t n =
                        ::send(direct->fd, line.data() + sent, line.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    sent += size_t(n);
                }
                // Nothing left for the server thread to write: it is not woken for this answer.
                const bool whole = sent == line.size();
                if (whole) direct->delivered = true;
                if (whole) ::shutdown(direct->fd, SHUT_WR);
                direct->release();
                if (whole) return;
            }
            back.post([this, client, job, sent, line = std::move(line)] {
                auto it = connections_.find(client);
                if (it == connections_.end() || it->second->job != job) return;
                // What the main thread could not write goes out from here (all of it when it wrote none).
                reply(client, line.substr(sent));
            });
        };
        DeferredReply::Scope later(deliver);
        CommandResult result = (side->server && side->wm)
                                   ? CommandTable::dispatch(cmd, args, *side->wm)
                                   : CommandResult::refusal(ReplyCode::noManager, "window manager unavailable");
        if (!later.taken()) deliver(std::move(result));
    });
    auto& conn = *connections_.at(client);
    conn.deadline = loop_->after(options_.queueWait, [this, client, job, cmd] {
        auto it = connections_.find(client);
        if (it == connections_.end() || it->second->job != job) return;
        if (job->abandonIfPending()) {
            it->second->direct->release();  // the job will never run
            reply(client, CommandResult::busy(cmd).replyLine());
            return;
        }
        if (it->second->direct->delivered) return reply(client, "");  // the caller kept its end open
        if (job->phase() == ClaimedPhase::done) return;  // its answer is on its way
        it->second->deadline = loop_->after(options_.grace, [this, client, job, cmd] {
            auto again = connections_.find(client);
            if (again == connections_.end() || again->second->job != job) return;
            if (again->second->direct->delivered) return reply(client, "");
            // The main thread may be writing the command's own answer right now.
            if (!again->second->direct->take()) return;
            again->second->direct->release();
            reply(client, CommandResult::refusal(ReplyCode::stillRunning,
                                                 "vorn busy \u2014 '" + cmd +
                                                     "' started and has not finished; it may still take effect, "
                                                     "check state before retrying")
                              .replyLine());
        });
    });
}

void SocketServer::reply(uint64_t client, const std::string& line) {
    auto it = connections_.find(client);
    if (it != connections_.end()) {
        loop_->cancel(it->second->deadline);
        loop_->cancel(it->second->readTimer);
        connections_.erase(it);
    }
    // The whole line goes out (the line server writes on until done), then the connection closes.
    if (!line.empty()) lines_->send(client, line);
    lines_->close(client);
}

void SocketServer::clientClosed(uint64_t client, bool writeFailed) {
    if (auto it = connections_.find(client); it != connections_.end()) {
        loop_->cancel(it->second->deadline);
        loop_->cancel(it->second->readTimer);
        connections_.erase(it);
    }
    if (wires_.erase(client)) {
        main_.post([side = side_, client, writeFailed] {
            if (side->server) side->server->drop(client, writeFailed ? "write failed" : "closed");
        });
    }
}

// ---- Subscribers ----

void SocketServer::requestSubscription(uint64_t client, const std::vector<std::string>& args) {
    std::optional<std::string> list;
    auto flag = std::find(args.begin(), args.end(), "--events");
    if (flag != args.end() && flag + 1 != args.end()) list = *(flag + 1);
    auto kinds = EventStream::parseKinds(list);
    if (!kinds.ok) {
        std::string names;
        for (const auto& n : kinds.unknown) names += (names.empty() ? "" : ",") + n;
        return reply(client, CommandResult::refusal(ReplyCode::usage, "unknown event(s) " + names + " \u2014 valid: " +
                                                                          EventStream::kindList())
                                 .replyLine());
    }
    connections_.erase(client);
    wires_[client] = Wire{};
    main_.post([side = side_, client, accepted = std::move(kinds.accepted)]() mutable {
        if (side->server && side->wm) return side->server->registerSubscriber(client, std::move(accepted));
        // No desk to report on: the connection ends without a line.
        if (side->server) side->server->loop_->post([server = side->server, client] {
            server->wires_.erase(client);
            server->lines_->close(client);
        });
    });
}

void SocketServer::registerSubscriber(uint64_t client, std::set<std::string> kinds) {
    auto s = std::make_shared<Subscriber>();
    s->client = client;
    s->kinds = std::move(kinds);
    subscribers_.push_back(s);
    int64_t seq = s->outbox.next();
    send(*s, {helloLine(*s, seq)});
    if (!flushTimer_) {
        flushTimer_ = main_.every(EventStream::window, [side = side_] {
            if (side->server) side->server->flush();
        });
    }
    std::string names;
    for (const auto& k : s->kinds) names += (names.empty() ? "" : ",") + k;
    Log::info("subscribe: + client " + std::to_string(client) + " " + names + "  (" +
              std::to_string(subscribers_.size()) + " subscriber(s))");
}

std::string SocketServer::helloLine(Subscriber& s, int64_t seq) {
    nlohmann::json state = side_->wm ? side_->wm->cliStatus() : nlohmann::json::object();
    nlohmann::json events = nlohmann::json::array();
    for (const auto& k : s.kinds) events.push_back(k);  // a set: already sorted
    return EventStream::line("hello", seq, main_.clock().wallNow(), {{"state", state}, {"events", events}});
}

void SocketServer::publish(const EventStream::Event& event) {
    for (auto& s : subscribers_)
        if (!s->dead && s->kinds.count(event.type)) s->coalescer.add(event);
}

void SocketServer::flush() {
    if (!side_->wm) return;
    subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(), [](auto& s) { return s->dead; }),
                       subscribers_.end());
    if (subscribers_.empty()) {
        main_.cancel(flushTimer_);
        flushTimer_ = 0;
        return;
    }
    for (auto& s : subscribers_) {
        if (s->coalescer.isEmpty()) continue;
        std::vector<std::string> lines;
        for (const auto& e : s->coalescer.flush())
            lines.push_back(EventStream::line(e.type, s->outbox.next(), main_.clock().wallNow(), EventStream::toJson(e.data)));
        s->outbox.enqueue(std::move(lines), main_.clock().wallNow(),
                          [this, sub = s.get()](int64_t seq) { return helloLine(*sub, seq); });
        send(*s, s->outbox.drain());
    }
}

void SocketServer::send(Subscriber& s, std::vector<std::string> lines, bool overflow) {
    if (lines.empty()) return;
    // The lines are numbered consecutively up to the outbox's last number.
    int64_t firstSeq = s.outbox.seq() - int64_t(lines.size()) + 1;
    loop_->post([this, client = s.client, lines = std::move(lines), firstSeq, overflow]() mutable {
        deliver(client, std::move(lines), firstSeq, overflow);
    });
}

void SocketServer::deliver(uint64_t client, std::vector<std::string> lines, int64_t firstSeq, bool overflow) {
    auto it = wires_.find(client);
    if (it == wires_.end()) return;
    Wire& wire = it->second;
    if (wire.discarding && !overflow) return;
    std::string bytes = joinLines(lines);
    if (!overflow && lines_->queuedBytes(client) + bytes.size() > subscriberBacklog) {
        // Whole lines are dropped, never a part of one; the client is told with "overflow" and a
        // fresh "hello", and nothing else reaches it before them.
        wire.discarding = true;
        wire.firstDropped = firstSeq;
        main_.post([side = side_, client, firstSeq] {
            if (side->server) side->server->overflowed(client, firstSeq);
        });
        return;
    }
    wire.discarding = false;
    lines_->send(client, bytes);
}

void SocketServer::overflowed(uint64_t client, int64_t firstDropped) {
    auto it = std::find_if(subscribers_.begin(), subscribers_.end(), [&](auto& s) { return s->client == client; });
    if (it == subscribers_.end() || (*it)->dead) return;
    Subscriber& s = **it;
    int64_t dropped = s.outbox.seq() - firstDropped + 1;
    auto lines = s.outbox.overflowLines(dropped, main_.clock().wallNow(),
                                        [this, &s](int64_t seq) { return helloLine(s, seq); });
    send(s, std::move(lines), true);
}

void SocketServer::drop(uint64_t client, const std::string& why) {
    auto it = std::find_if(subscribers_.begin(), subscribers_.end(), [&](auto& s) { return s->client == client; });
    if (it == subscribers_.end() || (*it)->dead) return;
    (*it)->dead = true;
    subscribers_.erase(it);
    loop_->post([this, client] {
        wires_.erase(client);
        lines_->close(client);
    });
    Log::info("subscribe: - client " + std::to_string(client) + " " + why + "  (" + std::to_string(subscribers_.size()) +
              " left)");
}

void SocketServer::stopSubscribers() {
    const auto now = main_.clock().wallNow();
    for (auto& s : subscribers_) {
        if (s->dead) continue;
        s->dead = true;
        const int64_t seq = s->outbox.next();
        // Written by the write side after whatever is still queued for this client, then closed there.
        // Lines dropped for a client that stopped reading, whose "overflow" the main thread will no
        // longer send, are owned up to before the "bye", so its numbers still run without a gap.
        loop_->post([this, client = s->client, seq, now] {
            auto it = wires_.find(client);
            if (it == wires_.end()) return;
            int64_t byeSeq = seq;
            if (it->second.discarding) {
                const int64_t dropped = seq - it->second.firstDropped;
                lines_->sendLine(client, EventStream::line("overflow", byeSeq++, now, nlohmann::json{{"dropped", dropped}}));
            }
            lines_->sendLine(client, EventStream::line("bye", byeSeq, now, nlohmann::json::object()));
            lines_->close(client);
        });
    }
    subscribers_.clear();
}

}  // namespace vorn
