/*
 * Rebuilds NUL-ended messages from chunks of bytes cut at arbitrary places, and converts between a
 * message's JSON text and its fields. The splitter keeps an unfinished message between calls, so
 * chunks must be fed in arrival order. Reading works on one complete text and reports failure as
 * an error value.
 */
#include "VornCore/web/EngineMessage.h"

namespace vorn {

std::vector<std::string> EngineFrameSplitter::feed(std::string_view bytes) {
    std::vector<std::string> done;
    while (!bytes.empty()) {
        const size_t nul = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, nul);
        if (!skipping_) {
            // The size is tested before the append, so partial_ never grows past cap_; a message
            // of exactly cap_ bytes still passes. The drop counts once, because skipping_ bars
            // this branch until the NUL.
            if (partial_.size() + piece.size() > cap_) {
                partial_.clear();
                skipping_ = true;
                ++dropped_;
            } else {
                partial_.append(piece);
            }
        }
        if (nul == std::string_view::npos) break;
        if (!skipping_) done.push_back(std::move(partial_));
        // A moved-from string has unspecified content, so it is cleared before the next message
        // starts.
        partial_.clear();
        skipping_ = false;
        bytes.remove_prefix(nul + 1);
    }
    return done;
}

Result<EngineMessage, std::string> EngineMessage::read(const std::string& text) {
    // With exceptions switched off, malformed text comes back as a discarded value.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return tl::unexpected(std::string("the engine sent no JSON object"));
    EngineMessage message;
    if (auto it = doc.find("id"); it != doc.end() && it->is_number_integer()) message.id = it->get<int64_t>();
    if (auto it = doc.find("method"); it != doc.end() && it->is_string()) message.method = it->get<std::string>();
    if (auto it = doc.find("sessionId"); it != doc.end() && it->is_string()) message.sessionId = it->get<std::string>();
    if (!message.id && message.method.empty())
        return tl::unexpected(std::string("the engine sent a message that is neither an answer nor an event"));
    // The id alone decides the kind, even when a method is present too. A result that is not an
    // object leaves params as {}.
    const char* body = message.id ? "result" : "params";
    if (auto it = doc.find(body); it != doc.end() && it->is_object()) message.params = std::move(*it);
    if (auto it = doc.find("error"); message.id && it != doc.end()) {
        std::string text = "the engine refused the command";
        if (it->is_object())
            if (auto m = it->find("message"); m != it->end() && m->is_string()) text = m->get<std::string>();
        message.error = text;
    }
    return message;
}

std::string EngineMessage::command(int64_t id, const std::string& method, const nlohmann::json& params,
                                   const std::string& sessionId) {
    nlohmann::json doc{{"id", id}, {"method", method}, {"params", params.is_object() ? params : nlohmann::json::object()}};
    if (!sessionId.empty()) doc["sessionId"] = sessionId;
    // The replace handler substitutes invalid UTF-8 where the default would throw. JSON escapes
    // control characters, so no raw NUL can end the message early.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vorn
