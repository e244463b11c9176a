#pragma once
// Who is typing, by conversation, from the provider's stream: a notice lasts six seconds unless
// renewed or ended, and the open conversation's makes the line under it ("Ann is typing…", "Someone
// is typing…" in a group).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class TypingNotices {
public:
    void take(const std::vector<MessagesProvider::Typing>& typing, double now);
    // The conversations whose news came in: whoever typed there has sent.
    void forget(const std::set<std::string>& ids);
    // Drops the notices that ended by `now` and makes the line of the open conversation (`listed`: its
    // entry in the list, if any); true when the line appeared or went.
    bool refresh(const std::optional<std::string>& current, const MessagesProvider::Thread* listed, double now);
    // Someone is typing somewhere.
    bool any() const { return !until_.empty(); }
    // Empty: the line is hidden.
    const std::string& text() const { return text_; }

private:
    std::map<std::string, double> until_;
    std::string text_;
};

}  // namespace vorn
