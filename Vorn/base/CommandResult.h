#pragma once
// What a control command answers: an ok flag, a reply code and the data, kept as the JSON text it will
// be written as (so that this header stays light for everyone who returns one).
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

struct CommandResult {
    bool ok = false;
    int code = 1;
    std::string data = "null";  // one compact JSON value

    static CommandResult success(const nlohmann::json& value);
    static CommandResult refusal(int code, std::string_view text);
    static CommandResult failure(int code, const nlohmann::json& value);
    // The answer for a request the main thread did not start in time: it never runs, so the caller
    // may safely ask again ("vorn busy — … '<what>' was NOT run, safe to retry", code 5).
    static CommandResult busy(std::string_view what);
    // The reply line, ending in a line feed.
    std::string replyLine() const;
    bool operator==(const CommandResult&) const = default;
};

// Reply codes shared by every command.
namespace ReplyCode {
inline constexpr int success = 0;
inline constexpr int failed = 1;
inline constexpr int usage = 2;
inline constexpr int noManager = 3;
inline constexpr int notFound = 4;
inline constexpr int notRun = 5;
inline constexpr int stillRunning = 6;
inline constexpr int unobservable = 7;
}  // namespace ReplyCode

}  // namespace vorn
