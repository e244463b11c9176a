#pragma once
// Sending to the agent tile's tabs: a prompt over a tab's lane, into its holder's terminal or through
// an AppleScript to Terminal or iTerm2; an interrupt; Control-C (twice ends the agent); raw key bytes.
// Nothing is reported as sent that was not. Made with the tile, which owns it.
#include <functional>
#include <optional>
#include <string>

#include "VornCore/agents/TermZera.h"
#include "Vorn/agenttile/TileSession.h"
#include "VornCore/transcripts/IsoDate.h"

namespace vorn {

class LinkTile;

class HailSender {
public:
    // A question waiting for a typed answer: the lane it came from and its request id.
    struct TypedAnswer {
        std::string laneId;
        std::string requestId;
    };

    explicit HailSender(LinkTile& tile) : tile_(tile) {}
    HailSender(const HailSender&) = delete;
    HailSender& operator=(const HailSender&) = delete;

    // Sends `text` to tab `at` (none: the current tab); `done` hears whether it went.
    void sendHail(const std::string& text, std::optional<int> at = std::nullopt, std::function<void(bool)> done = nullptr);
    void interrupt(const TileSession& tab);
    void ctrlC();
    // Types `bytes` into the tab with pill key `key` (none: the current tab).
    void sendKeys(const Bytes& bytes, std::optional<std::string> key = std::nullopt, std::function<void(bool)> done = nullptr);
    // Why a prompt to `tab` would not be sent, or none.
    std::optional<std::string> readOnlyRefusal(const TileSession& tab) const;

    // The question the next prompt answers, while its lane still asks it.
    std::optional<TypedAnswer> typedAnswer;

private:
    LinkTile& tile_;
    std::optional<Date> lastCtrlC_;
};

}  // namespace vorn
