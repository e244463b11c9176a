/*
 * Waits for one client at a time, decodes its frames, and lets a hello set its role before a
 * resize settles the terminal size. The loop ends when a size is taken or time runs out, and a
 * connection still open then passes to the caller with its descriptor. While one client is
 * connected the listener is not polled, so others stay in its backlog.
 */
#include "quon-zire/holder/FirstViewerWait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "quon-zera/HolderFrame.h"

namespace quon {

std::optional<std::int64_t> integer_member(const nlohmann::json& op, const char* member) {
    auto it = op.find(member);
    if (it == op.end() || !it->is_number_integer()) return std::nullopt;
    // The library counts unsigned numbers as integers too; one of 2^63 or more would turn negative
    // in the cast, so it is refused.
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return it->get<std::int64_t>();
}

std::string text_member(const nlohmann::json& op, const char* member) {
    auto it = op.find(member);
    return it != op.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void apply_resize_members(const nlohmann::json& op, std::int64_t& cols, std::int64_t& rows) {
    constexpr std::int64_t kMaxSize = 65535;  // a terminal's size is a 16-bit number
    // A request for 10 columns gives 20, and one for 70000 gives 65535.
    if (auto value = integer_member(op, "cols")) cols = std::clamp<std::int64_t>(*value, 20, kMaxSize);
    if (auto value = integer_member(op, "rows")) rows = std::clamp<std::int64_t>(*value, 5, kMaxSize);
}

void declare_viewer(Viewer& viewer, const nlohmann::json& op) {
    // The read_only mode decides alone: a role sent in the same hello is ignored.
    if (text_member(op, "mode") == "read_only") {
        viewer.role = ViewerRole::viewer;
        viewer.read_only = true;
    } else {
        viewer.role = declared_role(text_member(op, "role"));
    }
    std::string actor = text_member(op, "actor");
    if (!actor.empty()) viewer.actor = cut_characters(actor, kMaxActorLength);
    else viewer.actor.reset();
}

FirstViewerResult wait_for_first_viewer(int listener, std::chrono::milliseconds limit) {
    FirstViewerResult result;
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<Viewer> connection;
    std::vector<std::uint8_t> chunk(4096);
    bool sized = false;
    while (!sized && std::chrono::steady_clock::now() < deadline) {
        pollfd entry{connection ? connection->fd : listener, POLLIN, 0};
        // The short timeout brings the loop back to its deadline check even when no client does
        // anything.
        if (::poll(&entry, 1, 100) <= 0 || entry.revents == 0) continue;
        if (!connection) {
            int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Every connection here gets number 1, since at most one outlives the wait.
            if (fd >= 0) connection.emplace(fd, 1);
            continue;
        }
        ssize_t n = ::read(connection->fd, chunk.data(), chunk.size());
        if (n <= 0) {
            ::close(connection->fd);
            connection.reset();
            continue;
        }
        auto decoded = connection->receiver.feed(std::span(chunk.data(), static_cast<std::size_t>(n)));
        if (!decoded.frames.empty()) connection->heard = true;
        for (const FrameView& frame : decoded.frames) {
            if (sized) {
                // Kept whatever their kind, even a second resize, and not interpreted here.
                result.after_size.push_back(frame.owned());
                continue;
            }
            if (frame.kind != frame_kind::json) continue;
            auto op = nlohmann::json::parse(frame.payload.begin(), frame.payload.end(), nullptr, false);
            if (!op.is_object()) continue;
            std::string name = text_member(op, "op");
            // Once a hello has moved the role away from legacy, later ones have no effect.
            if (name == "hello" && connection->role == ViewerRole::legacy) {
                declare_viewer(*connection, op);
            } else if (name == "resize" && connection->role != ViewerRole::viewer &&
                       integer_member(op, "cols") && integer_member(op, "rows")) {
                // Both members were checked above, so a resize with only one of them does not end
                // the wait.
                apply_resize_members(op, result.cols, result.rows);
                sized = true;
            }
        }
        if (decoded.too_long) {
            ::close(connection->fd);
            connection.reset();
            sized = false;
            // These frames came from the connection just closed, so they go with it.
            result.after_size.clear();
        }
    }
    result.viewer = std::move(connection);
    return result;
}

}  // namespace quon
