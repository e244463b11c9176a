/*
 * Builds the answers of control commands and turns their data into compact JSON text on the spot,
 * so replyLine only has to frame finished text.
 */
#include "Vorn/base/CommandResult.h"

#include <nlohmann/json.hpp>

#include "VornCore/control/ControlRequest.h"

namespace vorn {

using ControlRequest::compact;

CommandResult CommandResult::success(const nlohmann::json& value) { return {true, ReplyCode::success, compact(value)}; }

// The text goes through a JSON string value, so quotes and line breaks in it are escaped and data
// stays valid JSON.
CommandResult CommandResult::refusal(int code, std::string_view text) {
    return {false, code, compact(nlohmann::json(std::string(text)))};
}

CommandResult CommandResult::failure(int code, const nlohmann::json& value) { return {false, code, compact(value)}; }

CommandResult CommandResult::busy(std::string_view what) {
    return refusal(ReplyCode::notRun,
                   "vorn busy \u2014 main thread unresponsive; '" + std::string(what) + "' was NOT run, safe to retry");
}

std::string CommandResult::replyLine() const { return ControlRequest::replyWithData(ok, code, data); }

}  // namespace vorn
