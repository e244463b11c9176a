#pragma once
// The privacy-consent preflight (TCCAccessPreflight of the private TCC framework), answered by the
// desk: none when the call cannot be made, else 0 when the service is granted and non-zero when not.
// And the consent request (TCCAccessRequest), answered on a thread of its own.
#include <functional>
#include <optional>
#include <string>

namespace vorn::TCCPreflight {

std::optional<int> accessPreflight(const std::string& service);
// Asks for the service; `done` gets the answer on another thread. False when the request cannot be
// made (then `done` is never called).
bool accessRequest(const std::string& service, std::function<void(bool)> done);

}  // namespace vorn::TCCPreflight
