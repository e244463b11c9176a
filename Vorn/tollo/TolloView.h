#pragma once
// The fleet-comms panel's content: the last radar snapshot, the last poll failure (its banner), the
// scanning flag, the section shown (kept in the user default "tollo.section"), and a drilled-in
// channel with its detail; it asks for a refresh, a drill poll and an envelope through its
// callbacks. Until the full panel is drawn here, it shows the radar's headline figures.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ui/View.h"
#include "VornCore/tollo/Tollo.h"

namespace vorn {

class TolloView : public View {
public:
    enum class Section { needs, channels, listen, ledger, requests, roster };
    static std::string_view rawValue(Section section);
    static std::optional<Section> sectionFromRaw(std::string_view raw);

    explicit TolloView(CGRect frame);
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    std::shared_ptr<const Tollo::Snapshot> snapshot;
    const std::optional<Tollo::Failure>& failure() const { return failure_; }
    // Repaints the failure banner.
    void setFailure(std::optional<Tollo::Failure> failure);
    bool scanning() const { return scanning_; }
    // Rebuilds when the flag changes.
    void setScanning(bool on);
    Section section() const { return section_; }
    // Stores the section in the user defaults and rebuilds.
    void setSection(Section section);
    std::optional<std::string> drill;
    std::optional<Tollo::Channel> detail;

    std::function<void()> onRefresh;
    std::function<void(const std::string& channel)> onDrill;
    std::function<void(const std::string& channel, long long seq)> onEnvelope;

    void rebuild();
    // Drills into one channel: shows what the last snapshot has of it and asks for its recent envelopes.
    void openChannel(const std::string& channel);
    int rebuilds() const { return rebuilds_; }
    std::vector<std::string> lines() const;

private:
    std::optional<Tollo::Failure> failure_;
    bool scanning_ = false;
    Section section_ = Section::needs;
    int rebuilds_ = 0;
};

}  // namespace vorn
