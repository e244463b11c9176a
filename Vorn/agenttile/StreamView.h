#pragma once
// The transcript view of the agent tile: the current session's stream items as rows (a gutter with
// the kind tag, elbow and time, and the rendered body with its detail, answer pills or thumbnails),
// drawn by the view itself; the hit tests, clicks, menus and copying on them; scrolling helpers the
// tile uses to keep the reader's place.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/graphics/Image.h"
#include "Platform/graphics/RichText.h"
#include "Platform/ui/View.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"
#include "VornCore/agenttile/AnswerPills.h"
#include "VornCore/agenttile/StreamRows.h"
#include "VornCore/agenttile/StyledText.h"
#include "VornCore/text/Url.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/transcripts/AgentStream.h"

namespace vorn {

class MenuItem;
class ScrollView;

class StreamView : public View, public HoverTracking {
public:
    struct Row {
        AgentStream::Item item;
        double y = 0;
        double h = 0;
        StyledText body;
        std::optional<StyledText> detail;
    };
    struct TextHit {
        std::size_t row = 0;
        std::int32_t character = 0;
        std::optional<std::pair<std::string, CGRect>> copy;
    };

    explicit StreamView(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    HoverGlow glow;
    bool overLink = false;
    std::vector<AgentStream::Item> items;
    StreamRows::Kinds kinds = StreamRows::allKinds();
    std::string query;
    // The subagent runs by agent id, for crew rows and hand-back cards.
    std::map<std::string, Subagents::Run> subagents;
    bool canAnswer = true;
    std::map<std::string, std::set<int>> toggled;
    std::set<std::string> expanded;
    std::optional<std::string> picked;
    // The home folder a "~" path link expands to.
    std::string home;

    std::function<void(int)> onAnswer;
    std::function<void(const Image&, const std::string&)> onImage;
    std::function<void(const Url&)> onOpenPath;
    std::function<void(const std::string&)> onPathMissing;
    std::function<std::optional<std::string>()> cwdForPaths;
    std::function<void(const DiffRef&, const CGRect&)> onComment;
    std::function<void(const std::string&)> onOpenSubagent;

    const std::optional<AgentStream::Item>& prompt() const { return prompt_; }
    // Lays out again only when the pinned item changed.
    void setPrompt(std::optional<AgentStream::Item> prompt);
    const std::vector<Row>& rows() const { return rows_; }
    std::vector<AgentStream::Item> visible() const;
    void relayout();
    // Adds items at the end (a lane's new events): only their own rows are laid out.
    void append(const std::vector<AgentStream::Item>& more);
    void setFrame(const CGRect& frame);
    // The cached layout of a row's body at a text width.
    const RichTextLayout& rowLayout(std::size_t row, double width);
    const Subagents::Run* run(const std::string& toolId) const;

    std::optional<StreamRows::Anchor> anchor(const ScrollView& scroll) const;
    void restore(const StreamRows::Anchor& anchor, ScrollView& scroll) const;
    // On a later turn of the main queue (after the layout pass), scrolls to the bottom: animated
    // over 0.55 s unless Reduce Motion is on. Nothing happens when the view or scroll view is gone.
    void scrollToEnd(ScrollView& scroll, bool animated);
    // How long the "COPIED" tag of a copied code region takes to rise and fade.
    static constexpr double copiedSeconds = 1.1;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    // Hit tests, in the view's coordinates.
    const Row* row(CGPoint point) const;
    std::optional<Url> linkHit(CGPoint point);
    std::optional<TextHit> textHit(CGPoint point);
    std::optional<std::pair<DiffRef, CGRect>> diffHit(CGPoint point);
    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;

    bool acceptsFirstMouse(const Event*) const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event& e) override;
    void mouseMoved(const Event& e) override;
    void mouseExited(const Event& e) override;
    void rightMouseDown(const Event& e) override;
    bool performKeyEquivalent(const Event& e) override;
    void updateTrackingAreas() override { trackHover(*this); }
    // The menu the last right click built (kept for the desk driver and tests).
    std::shared_ptr<Menu> lastMenu;

    void copyPicked();
    void copyPickedFull();
    void copyPickedImage();
    void copyAll();

    // Answer pills and thumbnails recorded by the last draw.
    std::vector<std::pair<CGRect, int>> optionHits;
    struct ThumbHit {
        CGRect rect;
        std::string id;
        std::size_t index = 0;
    };
    std::vector<ThumbHit> thumbHits;

    static SRGBColour colour(const AgentStream::Item& item);
    static std::string text(const AgentStream::Item& item, bool withResult);
    // The copy menu items' action: a text represented by the item goes to the general pasteboard.
    static void copyText(const MenuItem& item);
    // The width of an answer pill's label (display font 13, kern 1).
    static double pillLabelWidth(const std::string& label);

    // The thumbnail cache's bound in decoded bytes.
    static constexpr std::size_t thumbBudget = 64u << 20;

private:
    struct Cached {
        AgentStream::Item item;
        bool expanded = false;
        double width = 0;
        StyledText body;
        std::optional<StyledText> detail;
        double bodyH = 0;
        double detailH = 0;
        std::size_t pillRows = 0;
        std::shared_ptr<RichTextLayout> layout;
    };
    Cached build(const AgentStream::Item& item, double textW);
    std::optional<Image> thumb(const AgentStream::Item& item, std::size_t index);
    void drawRow(GraphicsContext& ctx, std::size_t index, const CGRect& dirty);
    const AgentStream::Item* pickedItem() const;
    void showCopied(const CGRect& region);
    std::string layoutKey(const AgentStream::Item& item) const;
    void addRow(const AgentStream::Item& item, double textW, std::unordered_map<std::string, Cached>& into);
    void fitHeight();

    std::optional<AgentStream::Item> prompt_;
    std::vector<Row> rows_;
    std::vector<std::shared_ptr<RichTextLayout>> layouts_;
    double layoutsW_ = 0;
    double contentEnd_ = 6;  // where the next row would start
    bool relayingOut_ = false;
    // Measured rows by item identity and content, so an appended item costs only its own rows.
    std::unordered_map<std::string, Cached> cache_;
    std::string cacheTheme_;
    struct Thumb {
        Image image;
        std::size_t bytes = 0;
    };
    std::unordered_map<std::string, Thumb> thumbs_;
    std::set<std::string> badThumbs_;
    std::size_t thumbBytes_ = 0;
};

}  // namespace vorn
