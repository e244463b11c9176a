#pragma once
// The application's fold of one structured lane's session-event records (the holder's event lines)
// into stream items, with the lane's state word, model, working folder and vendor. A plain value:
// the lane client feeds it records in arrival order on one thread.
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VornCore/transcripts/AgentStream.h"

namespace vorn {

class LaneStream {
public:
    LaneStream() = default;

    void echo(std::string_view prompt, Date at);
    void pushLine(std::string_view line);
    void push(const Json& record);

    // Oldest first. A deque: items keep their place and a long lane never pays for moving them all.
    const std::deque<AgentStream::Item>& items() const { return items_; }
    const std::string& state() const { return state_; }
    const std::optional<std::string>& model() const { return model_; }
    const std::optional<std::string>& cwd() const { return cwd_; }
    const std::optional<std::string>& source() const { return source_; }
    std::int64_t lastSeq() const { return lastSeq_; }
    // The question or permission prompt that waits for an answer: the newest open item with a
    // request id.
    std::optional<AgentStream::Item> pending() const;

    static std::optional<std::string> resultText(const Json* output);

private:
    void append(AgentStream::Item item);
    void setOpen(std::size_t position, bool open);
    void updatePrompt(std::size_t position);
    void closePrompt(const std::string& toolId, const std::optional<std::string>& answer);
    void appendSays(std::string_view delta, const std::string& id, std::optional<Date> at);
    bool hasPending() const { return !openPrompts_.empty(); }

    void userMessage(const Json& r, const std::string& seq, std::optional<Date> at);
    void toolCallProposed(const Json& r, std::optional<Date> at);
    void permissionPrompt(const Json& r, std::optional<Date> at);
    void toolResult(const Json& r);
    void turnComplete(const Json& r, const std::string& seq, std::optional<Date> at);

    std::deque<AgentStream::Item> items_;
    std::string state_ = "idle";
    std::optional<std::string> model_;
    std::optional<std::string> cwd_;
    std::optional<std::string> source_;
    std::int64_t lastSeq_ = 0;

    std::unordered_map<std::string, std::size_t> byTool_;
    std::optional<std::size_t> textAt_;
    // Indexes kept beside the items so that no record costs a walk over the whole list.
    std::set<std::size_t> openItems_;                        // items with open set
    std::set<std::size_t> openPrompts_;                      // open items with a request id
    std::unordered_map<std::size_t, std::string> permitFor_;  // permission item -> its tool call
    std::vector<std::size_t> echoes_;                        // items whose id begins "echo"
    std::set<std::size_t> bare_;                             // tool items whose summary is only the tool's name
    // The reply text being collected at textAt_, clipped like every item body: characters counted
    // so far before its last character, the bytes of that last character (it may still grow), and
    // where the kept characters end once the text is clipped.
    std::size_t saysStable_ = 0;
    std::string saysTail_;
    bool saysCounting_ = false;
    std::optional<std::size_t> saysCut_;
};

}  // namespace vorn
