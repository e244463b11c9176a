#pragma once
// The machine's environment for matching configuration profiles: the computer's name, its hardware
// model, and the connected displays (their count and stable keys).
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct ConfigEnv {
    std::string localHostName;
    std::string model;
    int64_t displayCount = 0;
    std::vector<std::string> displays;

    bool operator==(const ConfigEnv&) const = default;
};

}  // namespace vorn
