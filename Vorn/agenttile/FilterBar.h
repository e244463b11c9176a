#pragma once
// The filter bar under the chip row: one toggle per group of transcript items and a query field.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn {

class FilterBar : public View, public TextFieldDelegate {
public:
    using Kinds = std::set<AgentStream::Kind>;
    explicit FilterBar(CGRect frame = {});
    bool isFlipped() const override { return true; }

    HoverGlow glow;
    std::function<void(const Kinds&, const std::string&)> onChange;
    std::vector<std::pair<std::string, std::vector<AgentStream::Kind>>> groups;
    std::set<std::string> on;
    std::vector<CGRect> rects;
    std::shared_ptr<TextField> field;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void layout() override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    // Reports the kinds of the groups switched on and the query.
    void emit();
    void controlTextDidChange(TextField&) override { emit(); }
    // Switches the group under the click and reports.
    void mouseDown(const Event& e) override;
    std::optional<HoverTarget> hoverTarget(CGPoint point);
    static SRGBColour colour(const std::string& name);
};

}  // namespace vorn
