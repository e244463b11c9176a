#pragma once
// The microphone permission test every capture runs first: nothing when the microphone may be used,
// else the short text the caller shows, after asking for access or opening the Microphone privacy pane.
#include <optional>
#include <string>

namespace vorn::MicPermission {

inline constexpr const char* kPrivacyPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";

std::optional<std::string> gate();

}  // namespace vorn::MicPermission
