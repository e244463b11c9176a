#pragma once
// The control socket: a unix stream socket ("vorn.sock" in the application support folder) that
// takes one JSON request per connection and answers one reply line, or keeps a `subscribe`
// connection as a stream of desk events.
//
// Reading, parsing and answering happen on the server's own thread and run loop, never on the main
// loop, so a blocked main thread still gets its callers answered ("busy") on time; no thread is held
// per waiting request: each request is a claimed job on the main loop with two timers on the
// server's loop. Requests that wait for an outside tool never reach the main loop: they run on a
// thread of their own and are answered when the tool is done. `status` is answered from the reply
// the main loop published before it began to wait, while it still waits (StatusSnapshot). The socket
// file is the user's alone (0600) and a peer of another user is refused.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/core/RunLoopWaits.h"
#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"
#include "VornCore/control/EventStream.h"

namespace vorn {

class LineServer;
class SerialQueue;
class StatusSnapshot;

class SocketServer {
public:
    struct Options {
        std::string path;           // empty: socketPath()
        double queueWait = 3.0;     // for the main thread to start a command
        double grace = 8.0;         // for a started command to finish
        double readTimeout = 5.0;   // for a client to send its whole request
        uid_t owner = ::geteuid();  // the only user served
    };
    // The `setup messages …` form, run off the main thread.
    using SetupRun = std::function<CommandResult(const std::vector<std::string>& args)>;

    explicit SocketServer(RunLoop& main = RunLoop::main());
    SocketServer(RunLoop& main, Options options);
    // Stops the server thread; answers nobody further.
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    // The support folder of the desk state file, with "vorn.sock".
    static std::string socketPath();

    // Main thread. Starts listening; failures are logged and leave the server idle.
    void start(DeskControl& wm);
    // Main thread, before the desk control goes: commands from now on answer code 3.
    void detach();
    bool listening() const;
    const std::string& path() const { return options_.path; }
    void setSetupRun(SetupRun run);

    // Main thread. Hands the event to every subscriber that asked for its kind.
    void publish(const EventStream::Event& event);
    // Main thread, at quit: a last "bye" line to every subscriber after what is queued, then close.
    void stopSubscribers();
    size_t subscriberCount() const { return subscribers_.size(); }
    // Any thread: `status` requests answered on the server's thread from the main loop's published
    // reply, without waking the main loop.
    uint64_t statusAnsweredHere() const { return statusAnsweredHere_.load(); }
    bool flushTimerRunning() const { return flushTimer_ != 0; }

private:
    struct Connection;
    struct Subscriber;
    struct Wire;
    struct MainSide;
    struct DirectReply;

    // Server thread.
    void serve();
    void connected(uint64_t client, uid_t uid, pid_t pid);
    void received(uint64_t client, std::string_view chunk, bool end);
    void answerRequest(uint64_t client);
    void claim(uint64_t client, std::string cmd, std::vector<std::string> args);
    void reply(uint64_t client, const std::string& line);
    void requestSubscription(uint64_t client, const std::vector<std::string>& args);
    void deliver(uint64_t client, std::vector<std::string> lines, int64_t firstSeq, bool overflow);
    void clientClosed(uint64_t client, bool writeFailed);

    // Main thread.
    void publishStatus(uint64_t wait);
    void registerSubscriber(uint64_t client, std::set<std::string> kinds);
    std::string helloLine(Subscriber& s, int64_t seq);
    void flush();
    void send(Subscriber& s, std::vector<std::string> lines, bool overflow = false);
    void drop(uint64_t client, const std::string& why);
    void overflowed(uint64_t client, int64_t firstDropped);

    RunLoop& main_;
    Options options_;
    std::shared_ptr<MainSide> side_;
    RunLoopWaits mainWaits_;
    std::unique_ptr<StatusSnapshot> status_;  // published on the main thread, read on the server's
    std::atomic<uint64_t> statusAnsweredHere_{0};
    // Server thread state.
    std::unique_ptr<RunLoop> loop_;
    std::unique_ptr<LineServer> lines_;
    std::unique_ptr<SerialQueue> setupQueue_;
    std::map<uint64_t, std::shared_ptr<Connection>> connections_;
    std::map<uint64_t, Wire> wires_;
    bool refusedPeerLogged_ = false;
    std::thread thread_;
    bool listening_ = false;
    SetupRun setupRun_;
    // Main thread state.
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    uint64_t flushTimer_ = 0;
    uint64_t statusObserver_ = 0;
};

}  // namespace vorn
