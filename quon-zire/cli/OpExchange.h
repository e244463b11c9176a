#pragma once
// One exchange with a running holder: connect to the session socket, optionally write one op, and
// gather what comes back until a deadline. Shared by the op verbs, `events` and `recover`.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quon {

namespace exit_code {
inline constexpr int nothing_new = 5;
inline constexpr int no_resume = 6;
}  // namespace exit_code

// How long an op verb listens for a refusal after writing its op.
inline constexpr auto kReplyWindow = std::chrono::milliseconds(600);

struct GatheredFrames {
    std::vector<nlohmann::json> replies;  // 'j' objects with an `op` member, in arrival order
    std::vector<nlohmann::json> events;   // parsed 'e' payloads, in arrival order
    bool heard = false;                   // the holder sent at least one frame of any kind
    bool closed = false;                  // the connection ended (end of stream or a read error)
};

enum class ExchangeFailure { no_connection, write_failed, no_answer };

struct ExchangeResult {
    std::optional<ExchangeFailure> failure;
    GatheredFrames frames;
};

// Reads frames from `fd` until `deadline`, end of stream or a read error; after each read, stops
// when `done` says the frames gathered so far are enough. Each wait for input lasts 1 to 200 ms.
// While `unfinished` says the frames are not all there yet, reading goes on past `deadline`, up to
// `last_deadline`.
GatheredFrames gather_frames(int fd, std::chrono::steady_clock::time_point deadline,
                             const std::function<bool(const GatheredFrames&, bool read_brought_reply)>& done,
                             std::chrono::steady_clock::time_point last_deadline = {},
                             const std::function<bool(const GatheredFrames&)>& unfinished = {});

// Connects to `socket_path`, writes `op` as one 'j' frame and listens for the reply window; ends
// early on a reply. A holder that sends nothing at all within the window, or closes the connection
// without a reply, did not answer: a holder that takes an op keeps the connection, so one that drops
// it (a dying holder, or one that cut off the connection before reading the op) is never taken for
// one that accepted the op. (A live holder always sends its status object to a new connection.)
ExchangeResult exchange_op(const std::string& socket_path, const nlohmann::json& op,
                           std::chrono::milliseconds window = kReplyWindow);

// The first reply whose `op` is "refused", if any.
const nlohmann::json* first_refusal(const std::vector<nlohmann::json>& replies);

// The error code word of a failed exchange.
const char* exchange_failure_word(ExchangeFailure failure);

}  // namespace quon
