#pragma once
// The second layout kind of a workspace: one or more main windows (the masters) in a centre area,
// the other windows (the slaves) dealt into a stack on the left and one on the right. The centre
// shows its windows as columns when they fit and as rows otherwise. The layout keeps no window list:
// every operation receives the workspace's window order (the dwindle tree's leaf order).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/layout/Arrangement.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/ResizableLayout.h"

namespace vorn {

class MasterCenterLayout final : public ResizableLayout {
public:
    // The two stacks of side windows, each in window order.
    struct Sides {
        std::vector<WindowID> right;
        std::vector<WindowID> left;
        bool operator==(const Sides&) const = default;
    };
    struct SideWidths {
        double left = 0;
        double right = 0;
        bool operator==(const SideWidths&) const = default;
    };
    // A rail between two windows of one stack or of the centre, as the last layout pass drew it.
    struct SplitRecord {
        WindowID a = 0;       // the window before the rail
        WindowID b = 0;       // the window after it
        double length = 0;    // the extent shared out by weight
        double sum = 0;       // the weight total of that stack or centre
        bool operator==(const SplitRecord&) const = default;
    };

    // The largest share of the tile width `accommodate` grants a side, and the cap of a dragged
    // side on wide tiles.
    static constexpr double sideCap = 0.35;

    // Windows placed in the centre by the user, a rule, a desk shape or an arrange plan.
    std::set<WindowID> centre;
    // Windows per side before further new windows join the centre (when the counts are not set).
    int sideCapacity = 2;
    // Stack sizes fixed by a desk shape.
    std::optional<int> leftCount;
    std::optional<int> rightCount;
    // The desk shape in force, in its text form; kept for the desk state and the layout picker.
    std::optional<std::string> shape;
    // Narrowest centre column in points: the unit of the automatic column count and of the centre
    // reservation.
    double sideBySideMinWidth = 900;
    // Lay the centre out as rows even when columns would fit.
    bool centreStacked = false;
    // Learned minimum widths of windows, in points.
    std::map<WindowID, double> minWidths;
    // Most centre windows shown side by side; none = automatic.
    std::optional<int> maxCentreColumns;
    // The window whose refusal of its column width switched the centre to rows.
    std::optional<WindowID> centreStackedBy;
    // While set, the window manager does not switch the centre to rows on its own.
    bool centreOrientationLocked = false;

    explicit MasterCenterLayout(double mfact);

    // Master fraction, kept for callers; held to 0.05 … 0.95.
    double mfact() const { return mfact_; }
    void setMfact(double v);
    // Widths of the side stacks as shares of the tile width; each held to 0.08 … 0.65.
    double leftFrac() const { return leftFrac_; }
    void setLeftFrac(double v);
    double rightFrac() const { return rightFrac_; }
    void setRightFrac(double v);
    // Relative sizes of windows in their stack or centre; a missing entry counts as 1.0 and every
    // stored value is held to 0.35 … 3.0.
    const std::map<WindowID, double>& weights() const { return weights_; }
    void setWeights(const std::map<WindowID, double>& weights);
    void setWeight(WindowID id, double weight);
    // Forgets the window's weight.
    void resetWeight(WindowID id);

    // Tile width and rail records of the most recent layout pass.
    double lastTileW() const { return lastTileW_; }
    const std::map<std::int64_t, SplitRecord>& splits() const { return splits_; }

    // The centre windows of `order` (the first window alone when none is in `centre`).
    std::vector<WindowID> masters(const std::vector<WindowID>& order) const;
    // The other windows of `order`, in order.
    std::vector<WindowID> slaves(const std::vector<WindowID>& order) const;
    bool newWindowGoesToCentre(const std::vector<WindowID>& order) const;
    // On a tile 1000 to 1500 points wide the side windows share one stack, on the right, while they
    // are no more than both sides hold (2 × `sideCapacity`); more are dealt to both stacks, as on a
    // wide tile, so that no stack piles them up in slivers.
    bool oneSideStack(const std::vector<WindowID>& order, double tileWidth) const;
    // The width per centre window that `reserveCentre` keeps for the centre of `order`:
    // `sideBySideMinWidth`, but on a medium tile with both stacks at most the centre's half of the
    // tile shared by the centre windows.
    double centreMinimumPerMaster(const std::vector<WindowID>& order, double tileWidth) const;
    // Whether the side window at `index` goes right, with the stack sizes fixed at `right`/`left`.
    static bool slaveGoesRight(int index, int right, int left);
    Sides dealSides(const std::vector<WindowID>& sides) const;
    bool nextSlaveIsRight(const std::vector<WindowID>& order) const;
    // None when the window is not a side window of `order`.
    std::optional<bool> slaveIsRight(WindowID id, const std::vector<WindowID>& order) const;

    // Pulls both sides back so that the centre keeps a minimum width per master (by default
    // `sideBySideMinWidth`); true when the fractions changed.
    bool reserveCentre(int masters, double tileWidth, std::optional<double> minPerMaster = std::nullopt);
    // Widens one side (true = right) for a window's minimum width, where allowed; true when the
    // window fits afterwards.
    bool accommodate(double minWidth, double tileWidth, bool right);
    // The same for the side a window added now would join.
    bool accommodate(double minWidth, double tileWidth, const std::vector<WindowID>& order);

    // Moves the old window's centre membership, weight, minimum width and stacking mark to the new.
    void replace(WindowID old, WindowID with);

    // Tag 1 and 2 move the left and right side boundaries; the other tags move the line between two
    // windows of one stack or of the centre by shifting weight between them.
    void resize(std::int64_t tag, double byPixels) override;

    // The layout pass.
    Arrangement arrange(const std::vector<WindowID>& order, const Rect& area, const Gaps& gaps);

    // Width rules of the layout pass.
    double centreDemand(const std::vector<WindowID>& ids) const;
    std::vector<double> centreWidths(const std::vector<WindowID>& ids, double width) const;
    SideWidths sideWidths(double left, double right, double tile) const;

private:
    double weight(WindowID id) const;
    double baseWidth(WindowID id) const;

    double mfact_ = 0.55;
    double leftFrac_ = 0.225;
    double rightFrac_ = 0.225;
    std::map<WindowID, double> weights_;
    double lastTileW_ = 1.0;
    bool bothStacksOnMedium_ = false;  // the last pass laid out both stacks on a medium tile
    std::map<std::int64_t, SplitRecord> splits_;
};

}  // namespace vorn
