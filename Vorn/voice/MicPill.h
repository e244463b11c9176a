#pragma once
// The push-to-talk pill of the ask panel (round) and of the agent tile (attached to a side, rounded
// on its right): a microphone glyph, a thin level bar along the bottom that follows the live input
// level, and a fill that tells the capture state. In the DASH family the side-attached pill shows
// the voice box instead of the glyph. It only reports presses and how long they were held; its
// owner decides what a click and a hold mean. Main thread only.
#include <functional>
#include <memory>

#include "Platform/ui/View.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

class VoiceBoxLayer;

class MicPill : public View {
public:
    enum class State { rest, listening, transcribing, disabled };

    explicit MicPill(CGRect frame = {});

    State state() const { return state_; }
    void setState(State state);
    double level() const { return level_; }
    void setLevel(double level);
    bool round = false;
    std::function<void()> onDown;
    std::function<void(double held)> onUp;

    // What the pill shows now (tests and the renderer read these).
    SRGBColour fill() const;
    SRGBColour background() const;
    SRGBColour glyphTint() const;
    double levelBarWidth() const { return levelBar_->bounds.size.width; }
    const std::shared_ptr<VoiceBoxLayer>& voiceBox() const { return voiceBox_; }

    void layout() override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    void mouseUp(const Event& e) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    std::string stringForToolTip(CGPoint) override;

private:
    void restyle();
    State state_ = State::rest;
    double level_ = 0;
    double downAt_ = 0;
    std::shared_ptr<Layer> levelBar_;
    std::shared_ptr<VoiceBoxLayer> voiceBox_;
};

}  // namespace vorn
