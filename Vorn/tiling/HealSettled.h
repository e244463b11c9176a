#pragma once
// Between the health pass (Reconcile.cpp) and the healing of one window's read (Healing.cpp,
// Parking.cpp): a read that finds its window where it belongs says so, and the pass then leaves that
// window unread while the window server shows it unchanged and the desk has not written it since.
#include "VornCore/layout/Geometry.h"

namespace vorn {

class WindowManager;

// A window the desk has just moved is not judged for this long: its application may still be
// answering the move.
inline constexpr double kOwnWriteQuiet = 1.5;

// Called by the healing when the read it is given leaves nothing to do.
void noteHealSettled(WindowManager& manager, WindowID id);

}  // namespace vorn
