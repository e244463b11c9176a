#pragma once
// The picture overlay of a tile: the picture fitted into the view over a dimmed backdrop, a ring
// around it and a corner pill ("PREVIEW ▸" by default, which saves the picture to the caches folder
// and opens it with the default application). A click outside the pill, or Escape, closes it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/graphics/Image.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/MediaPlayerView.h"
#include "Platform/ui/View.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"
#include "VornCore/Result.h"

namespace vorn {

class Lightbox : public View, public HoverTracking {
public:
    explicit Lightbox(CGRect frame = {});
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }

    HoverGlow glow;
    std::shared_ptr<Layer> backdrop = Layer::make();
    std::shared_ptr<Layer> picture = Layer::make();
    std::shared_ptr<Layer> frameRing = Layer::make();
    std::shared_ptr<Layer> pill = Layer::make();
    std::shared_ptr<TextLayer> pillText = TextLayer::make();
    std::optional<std::string> data;
    CGSize imageSize;
    std::string pillLabel = "PREVIEW ▸";
    std::function<void()> onPill;
    std::shared_ptr<MediaPlayerView> playerView;
    CGRect pillRect;

    void retheme();
    void show(const Image& image, std::optional<std::string> bytes);
    // Plays the video at a file URL, fitted as a picture of `size` would be.
    void showVideo(const std::string& url, CGSize size);
    // Fades out (0.22 s), then hides; any video stops at once.
    void hide();
    static constexpr double presentSeconds = 0.28;
    static constexpr double zoomSeconds = 0.32;
    static constexpr double hideSeconds = 0.22;
    void layout() override;
    void mouseDown(const Event& e) override;
    void keyDown(const Event& e) override;

    // Saves the picture's bytes as "image-<first 16 hex digits of their SHA-256>.png" in the
    // caches folder's "stream-images" (one file per picture, whatever the run).
    static Result<std::string, std::string> save(const std::string& bytes);

private:
    void present();
    void stopVideo();
    std::uint64_t hideTimer_ = 0;

public:
    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void mouseMoved(const Event& e) override { hoverMoved(*this, e); }
    void updateTrackingAreas() override { trackHover(*this); }
    void viewDidMoveToWindow() override;
};

}  // namespace vorn
