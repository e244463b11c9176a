#pragma once
// A panel drawn whole in the console style (the Cloudflare dashboard, the fleet-comms panel, the
// bridge board): black with rounded corners, redrawn from scratch on every change with a fade over
// the old picture, the hover glow over its click regions, and clicks that run the region under the
// pointer. A subclass draws its picture in `drawPanel` and keeps what it shows in its own fields.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Vorn/theme/DOVARConsoleView.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"

namespace vorn {

class Transition;

class ConsolePanelView : public DOVARConsoleView, public HoverTracking {
public:
    // `fadeSeconds`: how long the old picture fades into a new one.
    ConsolePanelView(CGRect frame, double fadeSeconds);

    HoverGlow glow;
    // The size of the last redraw caused by a layout.
    CGSize laidFor;
    // The clock of the panel's ages (seconds since 1970); tests fix it.
    std::function<double()> now;
    // The width of a display-font text at a drawn size (kerning included); tests give a fixed one.
    std::function<double(const std::string& text, double size)> measure;

    // Redraws everything from the fields; a panel smaller than 400 × 300 draws nothing.
    void rebuild();
    int rebuilds() const { return rebuilds_; }
    // Redraws when the size changed.
    void layout() override;

    // The panels' amber.
    static Color amber();
    // "HH:mm" in the local zone.
    static std::string timeOfDay(double seconds);

    // Input: the glow over the click region under the pointer, and a click runs it.
    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void updateTrackingAreas() override { trackHover(*this); }
    void mouseMoved(const Event& e) override { hoverMoved(*this, e); }
    void mouseExited(const Event& e) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;

protected:
    // The picture at W × H, inside one transaction without implicit animations.
    virtual void drawPanel(double W, double H) = 0;
    // What a panel too small to draw does with what it holds besides its layers.
    virtual void tooSmall() {}
    // Shapes the fade of a redraw (its duration is set already).
    virtual void styleFade(Transition&) {}
    // Drops the drawn layers and the click regions before a redraw.
    virtual void clearLayers();

    // A click action that holds the view weakly: it runs only while the view lives.
    template <class Panel>
    Action weaklyAs(std::function<void(Panel&)> action) {
        std::weak_ptr<View> weak = weak_from_this();
        return [weak, action = std::move(action)] {
            if (auto view = std::static_pointer_cast<Panel>(weak.lock())) action(*view);
        };
    }
    double measured(const std::string& text, double size) const;
    double clockNow() const;

    double fadeSeconds_;

private:
    int rebuilds_ = 0;
};

}  // namespace vorn
