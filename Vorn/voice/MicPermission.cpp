#include "Vorn/voice/MicPermission.h"

#include "Platform/audio/MicrophoneAccess.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/base/Log.h"

namespace vorn::MicPermission {

std::optional<std::string> gate() {
    using S = MicrophoneAccess::Status;
    switch (MicrophoneAccess::status()) {
        case S::authorized: return std::nullopt;
        case S::notDetermined:
            MicrophoneAccess::request([](bool granted) {
                Log::info(granted ? "mic: macOS access allowed" : "mic: macOS access denied");
            });
            return "ALLOW THE MICROPHONE, THEN PRESS AGAIN";
        case S::denied:
        case S::restricted:
            URLOpener::open(kPrivacyPane);
            return "MIC BLOCKED FOR VORN \u00B7 TURN IT ON IN SETTINGS";
    }
    return std::nullopt;
}

}  // namespace vorn::MicPermission
