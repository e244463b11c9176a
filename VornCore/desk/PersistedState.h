#pragma once
// The desk state record kept across restarts: per display and workspace the layout kind, the dwindle
// tree and the master-centre settings; the floating windows and the workspace each floats on; the gap
// and chrome switches; the video tile and web panels; the learned minimum sizes; and a tile profile
// of the whole desk.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/desk/TileProfile.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn {

struct PersistedState {
    struct Master {
        double leftFrac = 0.225;
        double rightFrac = 0.225;
        std::vector<uint32_t> centre;
        std::map<std::string, double> weights;  // keyed by window id in decimal
        bool stacked = false;
        std::optional<std::string> shape;
        bool operator==(const Master&) const = default;
    };
    struct SpaceLayout {
        std::string layout = "dwindle";
        std::optional<DwindleTree::Snapshot> tree;  // none: empty workspace
        Master master;
        bool operator==(const SpaceLayout&) const = default;
    };
    struct DisplayLayout {
        std::string layout = "dwindle";
        std::optional<DwindleTree::Snapshot> tree;  // read only when `spaces` is missing
        Master master;
        std::optional<std::vector<SpaceLayout>> spaces;
        std::optional<int64_t> current;
        bool operator==(const DisplayLayout&) const = default;
    };

    // Where a floating window lives: its workspace (index 0 is workspace 1) and, while that workspace
    // is hidden and the float waits parked, the frame it returns to (x, y, width, height).
    struct FloatPlace {
        int64_t workspace = 0;
        std::optional<std::vector<double>> home;
        bool operator==(const FloatPlace&) const = default;
    };

    int64_t version = 2;
    std::map<std::string, DisplayLayout> displays;
    std::optional<std::string> layout;  // read from old files only
    std::optional<DwindleTree::Snapshot> tree;
    std::optional<Master> master;
    std::vector<uint32_t> floating;
    std::map<uint32_t, FloatPlace> floatPlaces;  // missing from older files: floats then join the shown workspace
    bool gapsOn = true;
    std::optional<std::string> gapScale;
    bool chromeOn = true;
    bool video = false;
    std::vector<std::string> panels;
    std::optional<uint32_t> videoNeighbour;
    std::map<std::string, std::vector<double>> minSizes;
    std::optional<TileProfile> desk;
    bool operator==(const PersistedState&) const = default;
};

}  // namespace vorn
