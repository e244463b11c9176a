#pragma once
// One connection to the holder's socket.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quon-zera/FrameDecoder.h"
#include "quon-zire/holder/OutboundQueue.h"
#include "quon-zire/holder/ViewerRole.h"

namespace quon {

// What one viewer may have waiting to be written before it counts as gone: well above the 1 MiB
// replay a new viewer receives at once.
inline constexpr std::size_t kViewerQueueCap = 16u << 20;
// The largest frame the holder accepts from a viewer; a larger one closes the connection.
inline constexpr std::uint32_t kMaxViewerFramePayload = 4u << 20;
// How many declared viewers (connections that said hello) a session serves at once. Connections
// that never say hello (an op, a watcher of an older client) have as many places of their own, so
// that neither kind can shut the other out.
inline constexpr std::size_t kMaxViewers = 64;
inline constexpr std::size_t kMaxUndeclared = 64;
// What all viewers' unfinished incoming frames may hold together (their announced lengths); the
// connection whose frame would pass it is closed.
inline constexpr std::size_t kPartialFramesCap = 32u << 20;
// A viewer in the middle of a frame that sends no byte for this long is closed.
inline constexpr std::chrono::seconds kPartialFrameStallLimit{3};
// Actors are cut to this many characters.
inline constexpr std::size_t kMaxActorLength = 128;

struct Viewer {
    explicit Viewer(int fd_, std::uint32_t number_) : fd(fd_), number(number_) {}

    int fd = -1;
    std::uint32_t number = 0;
    ViewerRole role = ViewerRole::legacy;
    bool read_only = false;
    std::optional<std::string> actor;
    FrameDecoder receiver{kMaxViewerFramePayload};
    OutboundQueue out{kViewerQueueCap};
    // When this viewer last took bytes (or began to have any waiting).
    std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
    // When bytes from this viewer last arrived.
    std::chrono::steady_clock::time_point last_received = std::chrono::steady_clock::now();
    // When the connection came (or the loop took it over from the first-viewer wait).
    std::chrono::steady_clock::time_point connected_at = std::chrono::steady_clock::now();
    // A whole frame has come from it.
    bool heard = false;
    // When its peer was last seen keeping up: it had read something since the look before, or had
    // nothing left to read. None until it has been seen doing so.
    std::optional<std::chrono::steady_clock::time_point> seen_reading;
    // The last look at the socket: what the peer had not read yet (as the kernel counts it), and what
    // the queue had written by then.
    std::size_t unread_seen = 0;
    std::uint64_t written_seen = 0;
    // Dropped during the current turn: nothing more is sent to it or read from it, and the loop
    // closes and frees it when the turn ends, so that no handler holds a freed viewer.
    bool gone = false;
    // Refused a place: it is sent nothing more and its ops are not served; it is closed once what
    // waits for it (its refusal last) has gone out.
    bool closing = false;
    // While the kept event lines are being replayed to this viewer: the sequence number of the last
    // line queued. The replay is fed as the viewer's socket drains; the lane's new lines reach this
    // viewer through the replay until it has caught up.
    std::optional<std::uint64_t> replay_after;
    // Asked (op "quiet") for the status only when the session changed: the rate tick's status, which
    // differs from the last one in its clock and rate alone, is not sent to it.
    bool quiet = false;
};

// The viewer's label in log lines: "viewer N", "viewer N (role)" or "viewer N (actor, role)".
std::string describe_viewer(const Viewer& viewer);

// `text` cut to its first `count` characters (UTF-8 code points; an ill-formed byte counts as one).
std::string cut_characters(const std::string& text, std::size_t count);

}  // namespace quon
