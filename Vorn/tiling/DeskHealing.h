#pragma once
// The health pass and the healing as a part of the desk: every 2 s the managed windows are pruned,
// released when the window server lost them or their application withdrew them, read again on their
// application's actor and healed (Vorn/tiling/Reconcile.cpp, Healing.cpp): minimised or closed windows
// leave, full-screen ones hold their slot, hidden-workspace tiles are kept parked (Parking.cpp), and a
// shown tile off its slot is snapped back (SnapBack.cpp); one that keeps refusing its slot is worked
// around, then detached. Owned by the window manager and made with it; it is the manager's
// `DeskHealth`. Main thread only.
#include <map>
#include <optional>
#include <set>
#include <sys/types.h>
#include <vector>

#include "Platform/desk/WindowSystem.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/LiveWindow.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DisplayState;
class DeskCore;
struct Managed;

// A window the desk has just moved is not judged for this long: its application may still be
// answering the move.
inline constexpr double kOwnWriteQuiet = 1.5;

class DeskHealing final : public DeskHealth {
public:
    explicit DeskHealing(DeskCore& wm) : wm(wm) {}
    DeskHealing(const DeskHealing&) = delete;
    DeskHealing& operator=(const DeskHealing&) = delete;

    // The desk whose windows are healed; it owns this part.
    DeskCore& wm;

    void reconcile() override;
    void snapBack(const std::vector<WindowID>& ids) override;
    void scheduleSnapBack(WindowID id) override;
    void returnFromDock(WindowID id) override;
    void forget(WindowID id) override;
    void leafClaimed(WindowID id) override;
    void fullScreenChanged(WindowID id, bool fullScreen) override;

    // What the health pass reads of one window.
    struct HealRead {
        std::optional<Rect> frame;
        bool minimised = false;
        bool fullScreen = false;
    };
    // What one window's read means; `listed` is whether the window server still lists it.
    void heal(WindowID id, const HealRead& read, bool listed);
    // The tile of the display whose slot can seat a window that insists on `insisting`.
    std::optional<WindowID> swapPartner(WindowID id, CGSize insisting, const Rect& want, DisplayState& display);
    // Keeps a hidden-workspace tile parked, given the frame just read; gives up after five re-parks.
    void enforcePark(WindowID id, const Managed& window, DisplayState& display, const Rect& frame);
    // Discovers every application again, except those whose last discovery has not reported.
    void rediscover();

    // Per-window marks of the pass (media times, counts, slots), dropped by `forget`.
    std::map<WindowID, double> phantomSince;
    std::map<WindowID, double> wsMissingSince;
    std::map<WindowID, double> wsWithdrawnSince;
    // Since when a window's frame could not be read (a busy application, or a closed window).
    std::map<WindowID, double> unreadableSince;
    std::map<WindowID, int> healCount;
    std::map<WindowID, double> healMutedUntil;
    std::map<WindowID, Rect> healGaveUp;
    std::set<WindowID> healReorganised;
    std::map<WindowID, int> parkStrikes;
    std::set<WindowID> parkGaveUp;
    std::map<WindowID, double> parkLastTry;
    std::set<WindowID> snapPendingIDs;
    // One snap-back of the health pass waits; the debounced snap-back is scheduled.
    bool healPending = false;
    bool snapPending = false;
    // Windows whose heal read is queued, and applications whose rediscovery has not reported: a hung
    // application gets no second one until the first comes back.
    std::set<WindowID> healReading;
    std::set<pid_t> rediscovering;
    // Reads the last pass queued (for the benchmark and the tests).
    int lastPassReads = 0;

private:
    // A read that finds its window where it belongs says so, and the pass then leaves that window
    // unread while the window server shows it unchanged and the desk has not written it since.
    void settledRead(WindowID id);

    // What the pass keeps between its passes.
    struct PassMemory {
        // Windows whose last read found them where they belong: the window server's view of each
        // when that read was queued, and the media time it was queued at.
        struct Settled {
            LiveWindow seen;
            double at = 0;
        };
        std::map<WindowID, Settled> settled;
        // The window list the last rediscovery saw, and when the pass last read and rediscovered all.
        std::optional<std::map<WindowID, LiveWindow>> rediscoveredFrom;
        // The window list as this pass read it, once, for every check that needs it; its storage
        // serves the next pass.
        std::vector<WindowListEntry> list;
        double fullPassAt = -1e9;
        // The window whose read is being healed right now, and whether the healing found it in place.
        std::optional<WindowID> healing;
        bool healingSettled = false;
    };
    PassMemory memory_;
};

}  // namespace vorn
