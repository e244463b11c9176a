#pragma once
// A named snapshot of how the desk is tiled, naming windows by application so that it can be recalled
// after the windows (or the whole system) restarted: per display, per workspace, the layout kind, the
// dwindle tree with the application of every tile, and the master-centre settings.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct TileProfile {
    struct Leaf {
        std::optional<std::string> bundle;
        std::string app;
        std::optional<std::string> title;  // never captured; read and ignored
        bool operator==(const Leaf&) const = default;
    };
    // A tile (leaf) or a split (first and second); reading accepts any mix.
    struct Node {
        std::optional<Leaf> leaf;
        double ratio = 1.0;
        std::optional<bool> preserved;
        std::shared_ptr<Node> first;
        std::shared_ptr<Node> second;
        bool operator==(const Node& o) const;  // deep
    };
    struct Master {
        double leftFrac = 0.225;
        double rightFrac = 0.225;
        std::vector<int64_t> centre;            // leaf positions, depth first
        std::map<std::string, double> weights;  // keyed by leaf position in decimal
        bool stacked = false;
        std::optional<std::string> shape;
        bool operator==(const Master&) const = default;
    };
    struct Space {
        std::string layout = "dwindle";
        std::shared_ptr<Node> tree;  // none: empty workspace
        Master master;
        bool operator==(const Space& o) const;
    };
    struct Display {
        int64_t current = 0;
        std::vector<Space> spaces;
        bool operator==(const Display&) const = default;
    };

    int64_t version = 1;
    std::string name;
    double savedAt = 0;  // seconds since 2001-01-01T00:00:00Z
    std::map<std::string, Display> displays;
    bool operator==(const TileProfile&) const = default;
};

}  // namespace vorn
