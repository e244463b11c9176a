/*
 * Keeps the process-wide audio backend behind a mutex, creating the PulseAudio one on first use,
 * and supplies the base class's default answers and a random UUID maker.
 */
#include "Platform/audio/AudioSystem.h"

#include <fmt/format.h>

#include <mutex>
#include <random>

#include "Platform/audio/PulseAudioSystem.h"

namespace vorn {

namespace {
std::mutex gSharedMutex;
std::shared_ptr<AudioSystem> gShared;
}  // namespace

std::shared_ptr<AudioSystem> AudioSystem::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<PulseAudioSystem>();
    return gShared;
}

void AudioSystem::setShared(std::shared_ptr<AudioSystem> system) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::move(system);
}

std::string AudioSystem::errorText(OSStatus status) const { return "audio error " + std::to_string(status); }

void AudioSystem::setStoppedHandler(AudioObjectID, std::function<void(OSStatus)>) {}

std::string newUUIDString() {
    std::random_device rd;
    std::uniform_int_distribution<uint32_t> word;
    uint32_t a = word(rd), b = word(rd), c = word(rd), d = word(rd);
    // Version 4, variant 1.
    b = (b & 0xFFFF0FFFu) | 0x00004000u;
    // Clears the top two bits of c and sets them to 10, so the fourth group begins with 8, 9, A or
    // B.
    c = (c & 0x3FFFFFFFu) | 0x80000000u;
    return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:04X}{:08X}", a, b >> 16, b & 0xFFFF, c >> 16, c & 0xFFFF, d);
}

}  // namespace vorn
