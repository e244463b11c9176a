#pragma once
// The microphone's authorisation for audio capture (the stand-in for the capture device's
// authorisation status and access request): kept by the simulated desk (desk-file key "microphone",
// driver command "microphone"); a desk made without a file has not decided yet. A request asks the desk, which
// answers as it is told (granted unless it says not) on a thread of its own; the answer also becomes
// the status. Capture itself belongs to the voice tool.
#include <functional>
#include <optional>
#include <string>

#include "Platform/desk/SystemCapabilities.h"

namespace vorn::MicrophoneAccess {

using Status = SystemCapabilities::Microphone;

Status status();
// Asks for access: a not-yet-decided status becomes the desk's answer; `answer` hears whether access
// is allowed, on another thread.
void request(std::function<void(bool granted)> answer);

}  // namespace vorn::MicrophoneAccess

namespace vorn {

// "notDetermined", "authorized", "denied", "restricted".
const char* microphoneName(SystemCapabilities::Microphone state);
std::optional<SystemCapabilities::Microphone> microphoneNamed(const std::string& name);

}  // namespace vorn
