#pragma once
// A unix-socket server of text lines on a run loop: it accepts clients, splits what each sends into
// lines (every client has its own read buffer, capped so one flooding client cannot eat memory),
// hands each line to a handler, and writes answers without ever blocking the loop (every client
// has a write queue, capped so a client that stops reading is dropped instead of buffered for
// ever). It knows each client's peer credentials from the moment it connects.
//
// Everything runs on the loop's thread, handlers included. A handler may send, close a client or
// stop the server; a client closed from a handler is finished after the handler returns. The
// `closed` handler never runs inside a call the owner made: a client dropped by send() (queue
// full) or closed by close() is reported from the loop afterwards.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/core/RunLoop.h"
#include "VornCore/Result.h"

namespace vorn {

// Who is at the other end of a local socket, as the kernel saw it connect.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

class LineServer {
public:
    using ClientId = uint64_t;

    enum class CloseReason {
        peerClosed,   // end of stream, after what the client sent was handled and answered
        readError,
        writeError,   // the client went away while answers were pending
        lineTooLong,  // a line (or an unfinished one) grew past the line cap
        queueFull,    // answers waiting for the client grew past the queue cap
        closed,       // close() was called for it
    };

    struct Limits {
        size_t maxLine = 1 << 20;        // bytes in one line, without its line feed
        size_t maxQueued = 8u << 20;     // bytes of answers waiting to be written to one client
        int backlog = 16;
        mode_t mode = 0600;              // the socket file's permissions
        // Written (as far as the socket takes it at once) to a client dropped over the line cap.
        std::string tooLongReply;
    };

    struct Handlers {
        std::function<void(ClientId, const PeerCredentials&)> connected;  // optional
        std::function<void(ClientId, std::string line)> line;             // one line, without "\n"
        std::function<void(ClientId, CloseReason)> closed;                // optional; once per client
        // Optional: when set, what a client sends is handed over as it arrives, without splitting it
        // into lines (`line` is not called). End of stream arrives as an empty chunk with `end` set;
        // the client then stays open for answers until close() (or until it hangs up entirely).
        std::function<void(ClientId, std::string_view chunk, bool end)> bytes;
    };

    LineServer(RunLoop& loop, Handlers handlers, Limits limits);
    LineServer(RunLoop& loop, Handlers handlers) : LineServer(loop, std::move(handlers), Limits()) {}
    // Closes every client and the listening socket and removes the socket file; no handler runs.
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Listens on `path`, of any length. A socket left there by an earlier run is replaced; any other
    // file is not.
    Result<void, std::string> listen(const std::string& path);
    // Closes every client and the listening socket; no handler runs.
    void stop();
    bool listening() const { return listenFd_ >= 0; }
    const std::string& path() const { return path_; }

    // Queues bytes (or one line, with its line feed added) for a client. False when the client is
    // gone or closing, or when the bytes overflow its queue (the client is then dropped).
    bool send(ClientId client, std::string_view bytes);
    bool sendLine(ClientId client, std::string_view line);
    // Stops reading from the client and closes it once its queued answers are written.
    void close(ClientId client);

    std::optional<PeerCredentials> peer(ClientId client) const;
    // A second descriptor of the client's socket, the caller's to close (-1 when the client is gone),
    // for another thread to write one answer straight to it while this server still owns the client.
    int duplicateSocket(ClientId client) const;
    size_t clientCount() const { return clients_.size(); }
    size_t queuedBytes(ClientId client) const;

private:
    struct Client;
    void accept();
    void readFrom(const std::shared_ptr<Client>& client);
    void readAndDeliver(const std::shared_ptr<Client>& client);
    void flush(const std::shared_ptr<Client>& client);
    void deliverLines(const std::shared_ptr<Client>& client, bool endOfStream);
    void drop(std::shared_ptr<Client> client, CloseReason reason, bool notify = true);
    void updateInterest(const std::shared_ptr<Client>& client);

    RunLoop& loop_;
    Handlers handlers_;
    Limits limits_;
    std::string path_;
    int listenFd_ = -1;
    std::optional<std::pair<dev_t, ino_t>> boundInode_;  // the socket file this server bound
    uint64_t listenWatch_ = 0;
    ClientId nextId_ = 1;
    std::map<ClientId, std::shared_ptr<Client>> clients_;
    // Cleared when the server goes, so a handler that destroyed the server ends the turn safely.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
