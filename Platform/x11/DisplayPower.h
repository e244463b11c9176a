#pragma once
// The displays' own power saving (the DPMS extension): the server blanks and powers down the monitors
// after their idle times or when a program forces it (`xset dpms force off`). Displays in standby,
// suspend or off are asleep, as a Mac's displays sleep; DPMS switched off means they never sleep.
// The server sends no event for it, so the desk asks it now and then and follows the answers here.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorn::x11 {

struct DpmsInfo {
    enum Level : uint16_t { on = 0, standby = 1, suspend = 2, off = 3 };
    uint16_t powerLevel = on;
    bool enabled = false;

    // The answer to DPMSInfo as it came (32 bytes in this client's byte order); none where it is not one.
    static std::optional<DpmsInfo> parse(const uint8_t* bytes, size_t size);
    bool displaysAsleep() const { return enabled && powerLevel != on; }
};

// What the answers mean for the displays: a change of their sleep, once per change.
class DisplayPower {
public:
    // The next answer (none: the query failed, which changes nothing); the displays' new state when
    // it changed.
    std::optional<bool> read(const std::optional<DpmsInfo>& info);
    bool asleep() const { return asleep_; }

private:
    bool asleep_ = false;
};

}  // namespace vorn::x11
