#pragma once
// One connection to the holder's socket.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quon-zire/holder/OutboundQueue.h"
#include "quon-zire/holder/ViewerRole.h"

namespace quon {

// What one viewer may have waiting to be written before it counts as gone: well above the 1 MiB
// replay a new viewer receives at once.
inline constexpr std::size_t kViewerQueueCap = 16u << 20;
// The largest frame the holder accepts from a viewer; a larger one closes the connection.
inline constexpr std::uint32_t kMaxViewerFramePayload = 4u << 20;
// Actors are cut to this many characters.
inline constexpr std::size_t kMaxActorLength = 128;

struct Viewer {
    explicit Viewer(int fd_, std::uint32_t number_) : fd(fd_), number(number_) {}

    int fd = -1;
    std::uint32_t number = 0;
    ViewerRole role = ViewerRole::legacy;
    bool read_only = false;
    std::optional<std::string> actor;
    std::vector<std::uint8_t> receive_buffer;
    OutboundQueue out{kViewerQueueCap};
    // When this viewer last took bytes (or began to have any waiting).
    std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
};

// The viewer's label in log lines: "viewer N", "viewer N (role)" or "viewer N (actor, role)".
std::string describe_viewer(const Viewer& viewer);

// `text` cut to its first `count` characters (UTF-8 code points; an ill-formed byte counts as one).
std::string cut_characters(const std::string& text, std::size_t count);

}  // namespace quon
