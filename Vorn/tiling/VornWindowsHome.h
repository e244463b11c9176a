#pragma once
// Where the desk's own board windows come back at start.

namespace vorn {

// Whether the bridge or multi panel comes back on workspace 1 (it was open there, or on no
// workspace in particular).
bool vornWindowsReturnHome();

}  // namespace vorn
