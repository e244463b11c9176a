#pragma once
// The last act before quitting: windows the user could not find again without the desk (parked on
// hidden workspaces, mostly off screen, frame unknown) are written back onto their display in a
// cascade, synchronously, so that they are there when the application is gone.

namespace vorn {

class DeskCore;

// The count of windows written back on screen; the others are logged.
int releaseWindowsForQuit(const DeskCore& desk);

}  // namespace vorn
