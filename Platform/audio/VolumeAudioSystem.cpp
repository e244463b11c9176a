#include "Platform/audio/VolumeAudioSystem.h"

#include <mutex>

#include "Platform/audio/PulseVolumeAudio.h"
#include "Platform/core/RunLoop.h"

namespace vorn {

namespace {
std::mutex gMutex;
std::shared_ptr<VolumeAudioSystem> gShared;
}  // namespace

std::shared_ptr<VolumeAudioSystem> VolumeAudioSystem::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::make_shared<PulseVolumeAudio>("", RunLoop::main());
    return gShared;
}

void VolumeAudioSystem::setShared(std::shared_ptr<VolumeAudioSystem> system) {
    std::lock_guard lock(gMutex);
    gShared = std::move(system);
}

}  // namespace vorn
