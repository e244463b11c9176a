#pragma once
// The volume overlay: a small panel near the bottom of the screen under the pointer showing the
// software volume's level as 16 segments and one label line; it never takes focus or clicks and
// fades out by itself (after 1.2 s, or 4 s when it shows an error). Made on the first show and
// reused. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class Layer;
class Panel;
class TextLayer;

class VolumeHUD {
public:
    static void show(float level, bool muted, const std::optional<std::string>& error);

    // What tests and the desk see.
    static std::shared_ptr<Panel> panel();
    static std::shared_ptr<TextLayer> label();
    static const std::vector<std::shared_ptr<Layer>>& segments();
    // Drops the panel (tests that change the desk).
    static void resetForTesting();
};

}  // namespace vorn
