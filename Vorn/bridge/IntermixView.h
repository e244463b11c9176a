#pragma once
// The intermix strip in the board's header: a rounded tube with two rows of cells over which a band
// of brightness sweeps, faster the more agents work; the tall form adds five captions. Layers only,
// no timers: the sweep is a repeating layer animation restarted when the pace or the shape changes.
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"

namespace vorn {

class IntermixView : public View {
public:
    explicit IntermixView(CGRect frame);
    bool isFlipped() const override { return true; }

    std::shared_ptr<Layer> tube = Layer::make();
    std::vector<std::shared_ptr<Layer>> cells;
    std::vector<std::shared_ptr<TextLayer>> labels;
    double period = 0;
    std::string machine;

    // Rebuilds when the size or the theme changed, restarts the sweep when its period changed.
    void update(int workingAgents, const std::string& themeKey);
    int builds() const { return builds_; }

private:
    void build();
    void animate();
    CGSize laidSize_{};
    std::string laidTheme_;
    int builds_ = 0;
};

}  // namespace vorn
