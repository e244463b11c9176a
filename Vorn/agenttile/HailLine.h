#pragma once
// The agent tile's prompt line (HAIL): the field's commands, submission with its confirm window and
// take-back hold, Esc, recall, the field's height and the row's layout. Every held prompt is kept: Esc
// takes back the newest still pending, and each send removes only its own entry. The field's widgets
// are the tile's; this is their delegate. Made with the tile, which owns it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/TextField.h"
#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/SlashCatalog.h"

namespace vorn {

class LinkTile;

class HailLine : public TextFieldDelegate {
public:
    // A prompt held back during the take-back window.
    struct Held {
        uint64_t serial = 0;
        std::string text;
        std::string key;   // the tab's pill key
        std::string name;
        uint64_t timer = 0;
        std::optional<SlashCommand> command;
    };

    explicit HailLine(LinkTile& tile) : tile_(tile) {}
    ~HailLine() override;
    HailLine(const HailLine&) = delete;
    HailLine& operator=(const HailLine&) = delete;

    bool doCommandBySelector(TextField& field, const std::string& selector) override;
    void controlTextDidChange(TextField& field) override;
    void submitHail();
    void hailEscape();
    // The last prompt cleared or sent to the current tab back in the field; false when there is none.
    bool recallHail();
    void fitHail();
    void layoutHail();
    // The take-back window in seconds, from the settings.
    static double hailZire();
    void setHailText(const std::string& text);
    std::string hailText() const;
    // Every held prompt let go unsent (the tile closes).
    void dropHeld();

    std::vector<Held> held;
    double hailH = 34;

private:
    void sendHeld(uint64_t serial);

    LinkTile& tile_;
    uint64_t heldSerial_ = 0;
    std::map<std::string, std::string> lastHail_;  // by pill key
    std::optional<std::string> clearedHail_;
    std::optional<Date> escArmedUntil_;
    std::optional<Date> multiLineConfirmUntil_;
};

}  // namespace vorn
