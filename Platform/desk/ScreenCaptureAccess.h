#pragma once
// The Screen & System Audio Recording grant, which system-audio capture needs: the desk's answer,
// granted when no desk is installed.
namespace vorn::ScreenCaptureAccess {

bool preflight();

}  // namespace vorn::ScreenCaptureAccess
