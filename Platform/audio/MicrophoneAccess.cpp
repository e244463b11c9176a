/*
 * Answers microphone permission questions from the current SystemCapabilities object, treating its
 * absence as permission granted, and maps the states to and from their text names.
 */
#include "Platform/audio/MicrophoneAccess.h"

#include <thread>

#include "Platform/desk/SystemCapabilities.h"

namespace vorn::MicrophoneAccess {

Status status() {
    auto system = SystemCapabilities::current();
    return system ? system->microphone() : Status::authorized;
}

void request(std::function<void(bool granted)> answer) {
    auto system = SystemCapabilities::current();
    bool granted = !system || system->requestMicrophone();
    // The callback runs on a detached thread and may outlive this call, so it must own or keep
    // alive whatever it uses. An empty one is skipped, though the request has still been made.
    if (answer) std::thread([answer = std::move(answer), granted] { answer(granted); }).detach();
}

}  // namespace vorn::MicrophoneAccess

namespace vorn {

const char* microphoneName(SystemCapabilities::Microphone state) {
    switch (state) {
        case SystemCapabilities::Microphone::notDetermined: return "notDetermined";
        case SystemCapabilities::Microphone::authorized: return "authorized";
        case SystemCapabilities::Microphone::denied: return "denied";
        case SystemCapabilities::Microphone::restricted: return "restricted";
    }
    // Reached only by a value outside the four cases above.
    return "notDetermined";
}

std::optional<SystemCapabilities::Microphone> microphoneNamed(const std::string& name) {
    for (auto state : {SystemCapabilities::Microphone::notDetermined, SystemCapabilities::Microphone::authorized, SystemCapabilities::Microphone::denied,
                       SystemCapabilities::Microphone::restricted})
        if (name == microphoneName(state)) return state;
    return std::nullopt;
}

}  // namespace vorn
