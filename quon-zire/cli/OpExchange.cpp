/*
 * Talks to a holder over its session socket: writes one op, then reads and decodes frames until a
 * reply, a deadline or the end of the connection. gather_frames does the reading and leaves the
 * choice of when enough has come to its caller through `done`; exchange_op stops at the first
 * reply. Failures of an exchange come back as a value, together with what was gathered.
 * gather_frames leaves its descriptor open, while exchange_op closes the one it opened.
 */
#include "quon-zire/cli/OpExchange.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "quon-zera/FrameDecoder.h"
#include "quon-zera/HolderFrame.h"
#include "quon-zire/cli/ClientSocket.h"

namespace quon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kLongestPoll = 200;
constexpr std::size_t kReadChunk = 65536;
// What a verb accepts of one frame from a holder; status objects and event lines are far smaller.
constexpr std::uint32_t kMaxReplyPayload = 16u << 20;

// Rounding up and the floor of 1 keep the last fraction of a millisecond from becoming a poll of
// 0, which would make the loop spin. With 0.3 ms left it waits 1 ms, with 600 ms left 200.
int poll_milliseconds(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 1, kLongestPoll));
}

// The last argument turns exceptions off, so text that is not JSON comes back as a discarded
// value, which becomes none here.
std::optional<nlohmann::json> parse_payload(std::span<const std::uint8_t> payload) {
    auto value = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Sorts the frames of one read into the gathered lists; true when a reply came with them.
bool take_frames(std::span<const FrameView> frames, GatheredFrames& gathered) {
    bool reply = false;
    for (const auto& frame : frames) {
        // Frames of other kinds are dropped, yet the bytes that carried them have already set
        // `heard` in gather_frames.
        if (frame.kind != frame_kind::event && frame.kind != frame_kind::json) continue;
        auto value = parse_payload(frame.payload);
        if (!value) continue;
        if (frame.kind == frame_kind::event) {
            gathered.events.push_back(std::move(*value));
        } else if (value->is_object() && value->contains("op")) {
            gathered.replies.push_back(std::move(*value));
            reply = true;
        }
    }
    return reply;
}

}  // namespace

GatheredFrames gather_frames(int fd, Clock::time_point deadline,
                             const std::function<bool(const GatheredFrames&, bool)>& done,
                             Clock::time_point last_deadline,
                             const std::function<bool(const GatheredFrames&)>& unfinished) {
    GatheredFrames gathered;
    FrameDecoder decoder(kMaxReplyPayload);
    std::array<std::uint8_t, kReadChunk> chunk;
    // Asked afresh before each wait: once `deadline` has passed, the later one applies only as
    // long as `unfinished` is given and says so. With the default arguments the limit stays at
    // `deadline`.
    auto reading_until = [&] {
        if (unfinished && Clock::now() >= deadline && unfinished(gathered)) return last_deadline;
        return deadline;
    };
    for (auto until = deadline; Clock::now() < (until = reading_until());) {
        pollfd entry{fd, POLLIN, 0};
        int ready = ::poll(&entry, 1, poll_milliseconds(until));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that times out goes back to the loop condition, which works out the limit again.
        if (ready <= 0) continue;
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            gathered.closed = true;
            break;
        }
        gathered.heard = true;
        auto decoded = decoder.feed({chunk.data(), static_cast<std::size_t>(n)});
        // Frames decoded in this read are kept even when an over-long one ends the loop; `done` is
        // not asked in that case.
        bool reply = take_frames(decoded.frames, gathered);
        if (decoded.too_long) break;
        if (done(gathered, reply)) break;
    }
    return gathered;
}

ExchangeResult exchange_op(const std::string& socket_path, const nlohmann::json& op, std::chrono::milliseconds window) {
    auto fd = connect_session_socket(socket_path);
    if (!fd) return {ExchangeFailure::no_connection, {}};
    if (!send_whole(*fd, encode_json_frame(op))) {
        ::close(*fd);
        return {ExchangeFailure::write_failed, {}};
    }
    // The window starts after the write, so connecting and sending do not use it up.
    auto frames = gather_frames(*fd, Clock::now() + window, [](const GatheredFrames&, bool reply) { return reply; });
    ::close(*fd);
    // Success may come without a reply: a holder that sent some other frame and kept the
    // connection open for the whole window has not failed. The same frame followed by end of
    // stream is no_answer.
    if (!frames.heard || (frames.closed && frames.replies.empty())) return {ExchangeFailure::no_answer, std::move(frames)};
    return {std::nullopt, std::move(frames)};
}

// The result points into `replies` and is valid only as long as that vector is left unchanged.
const nlohmann::json* first_refusal(const std::vector<nlohmann::json>& replies) {
    for (const auto& reply : replies) {
        auto it = reply.find("op");
        if (it != reply.end() && it->is_string() && it->get<std::string>() == "refused") return &reply;
    }
    return nullptr;
}

// A failed connection and a missing answer share one word, so the printed error does not tell them
// apart.
const char* exchange_failure_word(ExchangeFailure failure) {
    return failure == ExchangeFailure::write_failed ? "write_failed" : "holder_did_not_answer";
}

}  // namespace quon
