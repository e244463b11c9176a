#pragma once
// The size check and the minimums as a part of the desk: after a window settles its real frame is
// read back and compared with its slot; refusals teach minimum sizes per application, which a window
// later seen running smaller takes back, and the layout pass and the placement give each leaf its
// minimum. Its operations are the tiling's (Vorn/tiling/SizeVerification.cpp). Owned by the window
// manager and made with it; main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DwindleTree;
class DeskCore;
struct Managed;

class DeskSizes {
public:
    explicit DeskSizes(DeskCore& wm) : wm(wm) {}
    DeskSizes(const DeskSizes&) = delete;
    DeskSizes& operator=(const DeskSizes&) = delete;

    // The desk whose windows are checked; it owns this part.
    DeskCore& wm;

    // The minimum size learned per bundle, and the smallest size a bundle's window was seen at.
    std::map<std::string, CGSize> learnedMin;
    std::map<std::string, CGSize> seenSmallest;
    // Each window's layout generation: a check started before the window's last layout is dropped.
    std::map<WindowID, int> sizeEpoch;

    // The size check after a settle; a test records it through the hook instead.
    void verifySize(WindowID id);
    std::function<void(WindowID)> verifySizeHook;
    // What the frame read back means for the window's slot in generation `epoch`.
    void verifySize(WindowID id, const Rect& got, int epoch);
    // A refused size taught as the bundle's minimum (each dimension only grows, within caps).
    void recordMinimum(const std::string& bundle, CGSize size);
    // A size the window was seen running at: a learned minimum above it is taken back.
    void noteSeenSize(const Managed& record, CGSize size);
    // The window's minimum: the bridge board's floor, else its bundle's learned minimum.
    std::optional<CGSize> minimum(WindowID id);
    // Every leaf of the tree gets its window's minimum.
    void feedMinimums(DwindleTree& tree);

    // One learned minimum as the usage report lists it.
    struct MinimumRow {
        std::string bundle;
        int64_t minWidth = 0;
        int64_t minHeight = 0;
        std::optional<int64_t> seenSmallestWidth;   // with a seen-smallest entry only
        std::optional<int64_t> seenSmallestHeight;
        std::optional<bool> contradicted;
        bool operator==(const MinimumRow&) const = default;
    };
    std::vector<MinimumRow> minimumsTable() const;
};

}  // namespace vorn
