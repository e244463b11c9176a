#pragma once
// The privacy-consent preflight (TCCAccessPreflight of the private TCC framework), answered by the
// desk: none when the call cannot be made, else 0 when the service is granted and non-zero when not.
#include <optional>
#include <string>

namespace vorn::TCCPreflight {

std::optional<int> accessPreflight(const std::string& service);

}  // namespace vorn::TCCPreflight
