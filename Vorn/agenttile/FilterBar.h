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
#include "Vorn/agenttile/HoverGlow.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn {

class FilterBar : public View {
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
    static SRGBColour colour(const std::string& name);
};

}  // namespace vorn
