#pragma once
// The slash-command pop-up under the prompt field: one 26-point row per command, the first 4 points
// below the top, the selected one highlighted.
#include <functional>
#include <optional>
#include <vector>

#include "Platform/ui/View.h"
#include "VornCore/transcripts/SlashCatalog.h"

namespace vorn {

class SlashMenu : public View {
public:
    explicit SlashMenu(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    static constexpr double rowTop = 4;
    static constexpr double rowHeight = 26;

    std::vector<SlashCommand> items;
    int sel = 0;
    std::function<void(const SlashCommand&)> onPick;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    // The row under a y of the view (the top 4 points count as the first row); none past the last.
    std::optional<std::size_t> rowAt(double y) const;
    void mouseMoved(const Event& e) override;
    void mouseDown(const Event& e) override;
    // The rectangle of row `i`.
    CGRect rowRect(std::size_t i) const;
    // The box the description of row `i` goes in; empty (zero width) when it is not drawn.
    CGRect descriptionRect(std::size_t i) const;
};

}  // namespace vorn
