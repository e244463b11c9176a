#include "Platform/x11/DisplayPower.h"

#include <cstring>

namespace vorn::x11 {

std::optional<DpmsInfo> DpmsInfo::parse(const uint8_t* bytes, size_t size) {
    // A reply (type 1) of 32 bytes and no more (its length, in 4-byte words beyond them, is 0).
    if (!bytes || size < 32 || bytes[0] != 1) return std::nullopt;
    uint32_t length = 0;
    std::memcpy(&length, bytes + 4, sizeof length);
    if (length != 0) return std::nullopt;
    DpmsInfo info;
    std::memcpy(&info.powerLevel, bytes + 8, sizeof info.powerLevel);
    if (info.powerLevel > off || bytes[10] > 1) return std::nullopt;
    info.enabled = bytes[10] == 1;
    return info;
}

std::optional<bool> DisplayPower::read(const std::optional<DpmsInfo>& info) {
    if (!info || info->displaysAsleep() == asleep_) return std::nullopt;
    asleep_ = info->displaysAsleep();
    return asleep_;
}

}  // namespace vorn::x11
