#pragma once
// The chip row above the agent tile's transcript: the session's facts as chips from the left, and
// from the right the filter funnel, background work, harvested links and the build pipeline.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/View.h"
#include "Vorn/agenttile/HoverGlow.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/IsoDate.h"

namespace vorn {

class ChipRow : public View {
public:
    struct Background {
        std::vector<std::string> work;
        std::vector<std::string> listen;
    };

    explicit ChipRow(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    HoverGlow glow;
    std::vector<std::pair<std::string, std::string>> chips;
    std::map<std::string, CGRect> rects;
    std::string cwd;
    std::string lastMeta;
    std::function<void(const std::string&)> onModel;
    std::function<void()> onFilter;
    std::function<void(const std::string&)> onMode;
    std::string liveMode;
    std::string lastCtx;
    bool filterOpen = false;
    bool filterActive = false;
    CGRect funnelRect;
    Background bg;
    CGRect bgRect;
    std::vector<LinkFinder::Harvested> links;
    CGRect linksRect;
    std::vector<AgentPipeline::Run> pipeline;
    std::optional<std::uint64_t> pipeAger;
    CGRect pipeRect;
    std::shared_ptr<Layer> pipePulse;
    // The home folder the tool tip shortens to "~".
    std::string home;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    // The stage chips of `pipeline` ending at `edge`; records their frame in `pipeRect`.
    void drawPipeline(GraphicsContext& ctx, double h, double edge);
    std::string stringForToolTip(CGPoint point) override;
    static std::string age(std::optional<Date> t, Date now);
};

}  // namespace vorn
