#pragma once
// The simulated desk's hot keys: the chords this application registers, the keyboard handlers it
// installs, the chords other programs hold or the system refuses (as a test scripts them), and a key
// press matching a registered chord firing the handlers on the main loop. Any thread may call it.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CarbonHotKeys.h"

namespace vorn {

class DeskHotKeys : public std::enable_shared_from_this<DeskHotKeys> {
public:
    explicit DeskHotKeys(RunLoop& main) : main_(main) {}

    // Chords that another application holds (registration fails with eventHotKeyExistsErr), and
    // injected registration failures with their status (noErr takes the failure back).
    void holdForeign(uint32_t keyCode, uint32_t modifiers);
    void fail(uint32_t keyCode, uint32_t modifiers, int32_t status);

    uintptr_t installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData);
    bool removeHandler(uintptr_t ref);
    OSStatus registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref);
    bool unregisterHotKey(uintptr_t ref);

    // A key press that matches a registered chord fires the handlers on the main loop and is
    // consumed; its release and its repeats are consumed too. False: the event is not a hot key's.
    bool fire(const CGEventRef& event);

private:
    struct HotKey {
        uint32_t keyCode;
        uint32_t modifiers;
        EventHotKeyID id;
    };
    struct Handler {
        EventHandlerUPP handler;
        std::vector<EventTypeSpec> types;
        void* userData;
    };
    void runHandlers(EventHotKeyID id);

    RunLoop& main_;
    std::mutex mutex_;
    std::map<uintptr_t, HotKey> hotKeys_;    // by reference
    std::map<uintptr_t, Handler> handlers_;  // by reference
    uintptr_t nextRef_ = 1;
    std::set<std::pair<uint32_t, uint32_t>> foreign_;
    std::map<std::pair<uint32_t, uint32_t>, OSStatus> failing_;
};

}  // namespace vorn
