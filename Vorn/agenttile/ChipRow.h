#pragma once
// The chip row above the agent tile's transcript: the session's facts as chips from the left, and
// from the right the filter funnel, background work, harvested links and the build pipeline. A
// click opens the folder, reports the model or mode chip or the funnel, or opens the small menu of
// the background work, the pipeline runs or the links.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/View.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "VornCore/transcripts/IsoDate.h"

namespace vorn {

class Menu;

class ChipRow : public View, public HoverTracking {
public:
    struct Background {
        std::vector<std::string> work;
        std::vector<std::string> listen;
        bool operator==(const Background&) const = default;
    };

    explicit ChipRow(CGRect frame = {});
    ~ChipRow() override;
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }

    HoverGlow glow;
    std::vector<std::pair<std::string, std::string>> chips;
    std::map<std::string, CGRect> rects;
    std::string cwd;
    AgentStream::Meta lastMeta;
    std::function<void(View&, CGPoint)> onModel;
    std::function<void()> onFilter;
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
    std::shared_ptr<Layer> pipePulse = Layer::make();
    std::function<void(View&, CGPoint)> onMode;
    std::optional<std::string> liveMode;
    std::optional<ContextGauge> lastCtx;
    // The home folder the tool tip shortens to "~".
    std::string home;

    // The tile sets these; each redraws only when the value changed (the pipeline also starts or
    // stops the 60 s ageing of its labels).
    void setBg(Background value);
    void setLinks(std::vector<LinkFinder::Harvested> value);
    void setPipeline(std::vector<AgentPipeline::Run> value);
    void setFilter(bool open, bool active);

    // Builds the chips from `cwd`, `lastMeta`, `lastCtx` and `liveMode`; fades when they changed.
    void rebuildChips();

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    // The stage chips of `pipeline` ending 8 points before `edge`; records their frame in `pipeRect`.
    void drawPipeline(GraphicsContext& ctx, double h, double edge);
    std::string stringForToolTip(CGPoint point) override;
    static std::string age(std::optional<Date> t, Date now);

    void mouseDown(const Event& e) override;
    // The menus a click opens.
    std::shared_ptr<Menu> backgroundMenu() const;
    std::shared_ptr<Menu> pipelineMenu() const;
    std::shared_ptr<Menu> linksMenu() const;

    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void mouseMoved(const Event& e) override { hoverMoved(*this, e); }
    void updateTrackingAreas() override { trackHover(*this); }
    void viewDidMoveToWindow() override;

private:
    Date now() const;
    void stopAger();
};

}  // namespace vorn
