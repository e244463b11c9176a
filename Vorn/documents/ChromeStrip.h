#pragma once
// The document viewer's title strip: a rounded cap at each end, the document's name as a fitted
// title, its path in small text while there is room, a bar in the header's track colour, and three
// pills on the right (kind, size, COPY). A click on COPY (or just beside it) calls `onCopy` and reads
// "COPIED" until 1.4 s after the latest click; a right-click anywhere calls `onContextMenu`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"
#include "VornCore/documents/ChromeStripLayout.h"

namespace vorn {

class ChromeStrip : public View {
public:
    class PillLayer : public Layer {
    public:
        PillLayer();
        std::shared_ptr<TextLayer> label;
        std::string text;  // the label's text
        void setText(const std::string& text);
        // The pill's width for its label: the text in the display face at 11 points plus 20; 0 when empty.
        double measure() const;
    };

    explicit ChromeStrip(CGRect frame = {});
    ~ChromeStrip() override;

    static constexpr double height = 28;
    static constexpr double copyAckSeconds = 1.4;

    std::shared_ptr<ShapeLayer> leftCap;
    std::shared_ptr<Layer> bar;
    std::shared_ptr<ShapeLayer> endCap;
    std::shared_ptr<TextLayer> nameLayer, pathLayer;
    std::shared_ptr<PillLayer> kindPill, sizePill, copyPill;

    std::function<void()> onCopy;
    std::function<void(ChromeStrip& strip, CGPoint point)> onContextMenu;
    std::string name, path;

    // Sets the name and path and their text layers (header title and info styles), then places.
    void setDocument(const std::string& name, const std::string& path);
    void place();
    void retheme();
    ChromeStripLayout::Frames frames() const { return frames_; }

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
    void rightMouseDown(const Event& e) override;
    void layout() override { place(); }
    void resizeSubviews(CGSize) override { place(); }

private:
    ChromeStripLayout::Frames frames_;
    uint64_t copyAck_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
