#include "Platform/audio/MicrophoneAccess.h"

#include <thread>

namespace vorn::MicrophoneAccess {

Status status() {
    auto desk = Desk::current();
    return desk ? desk->microphone() : Status::authorized;
}

void request(std::function<void(bool granted)> answer) {
    auto desk = Desk::current();
    bool granted = true;
    if (desk) {
        desk->countMicrophoneRequest();
        if (desk->microphone() == Status::notDetermined)
            desk->setMicrophone(desk->microphoneGrantOnRequest() ? Status::authorized : Status::denied);
        granted = desk->microphone() == Status::authorized;
    }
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
