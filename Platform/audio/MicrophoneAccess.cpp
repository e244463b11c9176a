#include "Platform/audio/MicrophoneAccess.h"

#include <thread>

namespace vorn::MicrophoneAccess {

Status status() {
    auto system = WindowSystem::current();
    return system ? system->microphone() : Status::authorized;
}

void request(std::function<void(bool granted)> answer) {
    auto system = WindowSystem::current();
    bool granted = !system || system->requestMicrophone();
    if (answer) std::thread([answer = std::move(answer), granted] { answer(granted); }).detach();
}

}  // namespace vorn::MicrophoneAccess

namespace vorn {

const char* microphoneName(Desk::Microphone state) {
    switch (state) {
        case Desk::Microphone::notDetermined: return "notDetermined";
        case Desk::Microphone::authorized: return "authorized";
        case Desk::Microphone::denied: return "denied";
        case Desk::Microphone::restricted: return "restricted";
    }
    return "notDetermined";
}

std::optional<Desk::Microphone> microphoneNamed(const std::string& name) {
    for (auto state : {Desk::Microphone::notDetermined, Desk::Microphone::authorized, Desk::Microphone::denied,
                       Desk::Microphone::restricted})
        if (name == microphoneName(state)) return state;
    return std::nullopt;
}

}  // namespace vorn
