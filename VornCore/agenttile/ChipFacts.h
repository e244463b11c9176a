#pragma once
// What the chip row shows, as texts: the session chips (DIR, BRANCH, MODEL, MODE), the ages and
// segments of the build pipeline, and the titles of the pipeline and links menus.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/AgentStream.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn::ChipFacts {

using Chip = std::pair<std::string, std::string>;

std::vector<Chip> chips(const std::string& cwd, const AgentStream::Meta& meta, const std::optional<ContextGauge>& ctx,
                        const std::optional<std::string>& liveMode);

// "NOW" under a minute, whole minutes "M" to 3599 s, whole hours "H" to 47 hours, then days "D".
std::string age(std::optional<Date> t, Date now);

struct Segment {
    enum class Look { none, running, passed, failed, stopped };
    std::string text;
    Look look = Look::none;
    bool operator==(const Segment&) const = default;
};
// One segment per stage, build, test and deploy; none at all without runs.
std::vector<Segment> segments(const std::vector<AgentPipeline::Run>& runs, Date now);
std::vector<std::string> pipelineMenu(const std::vector<AgentPipeline::Run>& runs, Date now);

inline constexpr std::size_t maxMenuLinks = 30;
struct LinkEntry {
    std::string title;      // numbered for the first nine
    std::string copyTitle;  // the alternate shown with Option
    std::string url;
    std::string toolTip;
};
std::string linksHeading(std::size_t count);
std::vector<LinkEntry> linkEntries(const std::vector<LinkFinder::Harvested>& links);

}  // namespace vorn::ChipFacts
