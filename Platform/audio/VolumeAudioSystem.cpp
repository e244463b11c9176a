#include "Platform/audio/VolumeAudioSystem.h"

#include <mutex>

#include "Platform/audio/PulseVolumeAudio.h"
#include "Platform/core/RunLoop.h"

namespace vorn {

namespace {
std::mutex gMutex;
std::shared_ptr<VolumeAudioSystem> gVolumeShared;
// The main loop the backend made here posts its notices to; none for one that was installed.
RunLoop* gMadeFor = nullptr;
RunLoop::Poster gMadeForAlive;
}  // namespace

std::shared_ptr<VolumeAudioSystem> VolumeAudioSystem::shared() {
    std::lock_guard lock(gMutex);
    RunLoop& loop = RunLoop::main();
    // The backend made here belongs to one main loop. A process that installs another (each test
    // does) gets a backend of its own, connected anew, instead of one whose notices go to a loop
    // that is gone; whoever still holds the old one keeps it alive.
    if (gVolumeShared && gMadeFor && (gMadeFor != &loop || !gMadeForAlive.loopAlive())) gVolumeShared = nullptr;
    if (!gVolumeShared) {
        gVolumeShared = std::make_shared<PulseVolumeAudio>("", loop);
        gMadeFor = &loop;
        gMadeForAlive = loop.poster();
    }
    return gVolumeShared;
}

void VolumeAudioSystem::setShared(std::shared_ptr<VolumeAudioSystem> system) {
    std::lock_guard lock(gMutex);
    gVolumeShared = std::move(system);
    gMadeFor = nullptr;
}

}  // namespace vorn
