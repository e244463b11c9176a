#pragma once
// The first-viewer wait of a terminal session: up to 3 seconds for a first client to say who it is
// and size the terminal before the program draws its first screen.
#include <chrono>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "quon-zera/HolderFrame.h"
#include "quon-zire/holder/Viewer.h"

namespace quon {

struct FirstViewerResult {
    std::optional<Viewer> viewer;  // the connection still open when the wait ended (number 1)
    std::int64_t cols = 120, rows = 36;
    // Frames that came after the sizing resize in the same read (keys, a kill): the holder handles
    // them as viewer 1's once the program runs, so a client that sends at once loses nothing.
    std::vector<HolderFrame> after_size;
};

// Serves one connection at a time on `listener` until `limit` has passed or an allowed resize came.
FirstViewerResult wait_for_first_viewer(int listener, std::chrono::milliseconds limit = std::chrono::seconds(3));

// Applies a hello op to a viewer that has not said hello yet: role, read-only flag and actor.
void declare_viewer(Viewer& viewer, const nlohmann::json& op);

// The integer value of `member` of `op` when it is a JSON integer below 2^63.
std::optional<std::int64_t> integer_member(const nlohmann::json& op, const char* member);

// The text of `member` of `op`, or the empty text when it is missing or not text.
std::string text_member(const nlohmann::json& op, const char* member);

// The window size a resize asks for, raised to at least 20 columns and 5 rows and cut to what a
// terminal can hold; a member that is not an integer keeps the current value.
void apply_resize_members(const nlohmann::json& op, std::int64_t& cols, std::int64_t& rows);

}  // namespace quon
