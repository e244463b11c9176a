#pragma once
// What the window manager asks of the desk's services (the usage meters, the info cards, the
// notification comms, the Cloudflare and fleet-comms panels): their start with the desk's, a
// reloaded configuration, and the panels' return once the windows are restored. `DeskServiceParts`
// (Vorn/tiles) implements it and is made with the manager. The desk commands hand two of their
// steps over to it: the layout picker card and the usage meters' live switch.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {

struct CGRect;
struct VornConfig;

class DeskServiceHooks {
public:
    virtual ~DeskServiceHooks() = default;
    // At the desk's start: the usage meters' cycle, then the info cards; the ask assistant's index
    // a while later.
    virtual void start() = 0;
    // Makes the info cards' controller when there is none yet (the console slots open cards early).
    virtual void startCards() = 0;
    // After a reload: the usage meters take their settings again and read at once.
    virtual void configApplied(const VornConfig& config) = 0;
    // Once the windows are restored: each service panel that was open comes back when its service
    // can be reached.
    virtual void reopenPanels() = 0;
    // The layout picker card at an anchor in screen coordinates, for a workspace of that layout
    // kind and window count, with the desk shapes offered and the current shape or preset; nothing
    // before the info cards start.
    virtual void toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                               const std::optional<std::string>& current) = 0;
    // The configuration took the usage meters' live switch: the meters follow and read at once
    // (nothing before their start).
    virtual void claudeLiveChanged(bool on) = 0;
    // A service panel's tile closed from its console row, by window title: false when no panel has
    // a tile of that title.
    virtual bool closeTile(const std::string& title) = 0;
};

}  // namespace vorn
