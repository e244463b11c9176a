#include "Platform/system/HostInfo.h"

#include <limits.h>
#include <unistd.h>

#include "Platform/files/AtomicFile.h"

namespace vorn::HostInfo {

std::string localHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string hardwareModel() {
    auto text = readWholeFile("/sys/devices/virtual/dmi/id/product_name");
    if (!text) return "Linux";
    std::string model = *text;
    while (!model.empty() && (model.back() == '\n' || model.back() == ' ' || model.back() == '\0')) model.pop_back();
    return model.empty() ? "Linux" : model;
}

}  // namespace vorn::HostInfo
