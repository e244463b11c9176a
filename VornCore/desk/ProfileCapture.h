#pragma once
// Turning a workspace of the live desk into its tile-profile form: the tree with each window named
// by its application, and the master-centre settings with windows named by leaf position. Also the
// structure signature that tells whether two profiles tile the same applications in the same places.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/desk/TileProfile.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn::ProfileCapture {

// The application of a managed window; none for an id that is not managed.
using LeafOf = std::function<std::optional<TileProfile::Leaf>(WindowID)>;

// The profile form of a tree snapshot: leaves of unmanaged windows are dropped and a split that
// lost one side is replaced by the other. A ratio that is not a finite number is kept as 1.
std::shared_ptr<TileProfile::Node> profileNode(const DwindleTree::Snapshot* snapshot, const LeafOf& leafOf);

// The master settings of a workspace whose tree lists `ids` in leaf order; centre members and
// weights are named by position. Values that are not finite numbers are left out (fractions keep
// their initial value), so one bad number never stops a save.
struct MasterValues {
    double leftFrac = 0.225;
    double rightFrac = 0.225;
    std::set<WindowID> centre;
    std::map<WindowID, double> weights;
    bool stacked = false;
    std::optional<std::string> shape;
};
TileProfile::Master master(const std::vector<WindowID>& ids, const MasterValues& values);

// One line per display (by key, code-point order) and non-empty space:
// "<key>/<index>/<layout>:<bundle or ->|<app>,…" with leaves depth first.
std::vector<std::string> structureSignature(const TileProfile& profile);

}  // namespace vorn::ProfileCapture
