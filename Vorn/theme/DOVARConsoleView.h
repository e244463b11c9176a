#pragma once
// The console-styled panel view the skins draw on: a layer-backed view whose coordinates grow
// downward (y = 0 is the top). The skins only add sublayers to its layer; they keep the colours last
// drawn for each rail block here so that a block that changes colour fades.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayer.h"

namespace vorn {

class DOVARConsoleView {
public:
    // The tone of a rail block: its colour, and optionally a colour it breathes to and back.
    struct Tone {
        struct Breathe {
            Color to;
            double period = 0;  // seconds
        };
        Color colour;
        std::optional<Breathe> breathe;
    };

    explicit DOVARConsoleView(const Rect& frame);
    virtual ~DOVARConsoleView() = default;
    DOVARConsoleView(const DOVARConsoleView&) = delete;
    DOVARConsoleView& operator=(const DOVARConsoleView&) = delete;

    const std::shared_ptr<Layer>& layer() const { return layer_; }
    Rect frame() const { return frame_; }
    Rect bounds() const { return Rect(0, 0, frame_.size.width, frame_.size.height); }
    bool isFlipped() const { return true; }
    // The backing scale of the window the view is in; nothing while it is in none.
    std::optional<double> windowBackingScale;
    // Contents scale for text layers: the window's backing scale, 2 without a window.
    double contentsScale() const { return windowBackingScale.value_or(2); }

    std::map<std::string, std::vector<Color>> lastTone;
    std::vector<Rect> squares;

    // The current skin's sheen of the path's bounding box in `colour`, masked by the path; with a
    // mirror width the path is first mirrored horizontally within it.
    void addShape(const Path& path, const Color& colour, std::optional<double> mirroredIn = std::nullopt);
    // A gauge ring of 28 segments between `radius` and `radius` − 12 about `centre`, the first
    // fraction × 28 lit in `colour`, with an inner outline and the value and label texts.
    void ring(Point centre, double radius, double fraction, const Color& colour, const std::string& label,
              const std::string& value);
    // A text layer in `rect`: the display face upper-cased and kerned (scaled with the view's width
    // unless `fixed`), or the monospaced system face unchanged with `mono`; fitted with an ellipsis.
    std::shared_ptr<TextLayer> text(const std::string& text, const Rect& rect, double size, const Color& colour,
                                    TextAlignment align, bool mono, bool fixed);

private:
    Rect frame_;
    std::shared_ptr<Layer> layer_;
};

}  // namespace vorn
