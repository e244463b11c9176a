#pragma once
// The base view of the console-styled tiles: a flipped, layer-backed view (y = 0 is the top) whose
// subclasses rebuild their whole picture as layers on the view's layer with the operations here:
// rails with elbows and labelled blocks, boxes, pills, texts, gauge rings, shapes with a sheen, and
// two animations. While drawing, it collects the click regions (`hits`) and the square rail blocks
// (`squares`) that the tiles' pointer handling and hover highlight use. Every shape with a look of its
// own is the current skin's, so one tile draws in either console skin.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"

namespace vorn {

class DOVARConsoleView : public View {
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
    using Action = std::function<void()>;

    explicit DOVARConsoleView(const CGRect& frame);
    DOVARConsoleView(const DOVARConsoleView&) = delete;
    DOVARConsoleView& operator=(const DOVARConsoleView&) = delete;

    bool isFlipped() const override { return true; }
    // A backing scale given by the tile; else the window's; 2 without a window.
    std::optional<double> windowBackingScale;
    double contentsScale() const;

    // Click regions in insertion order; the first containing a click runs.
    std::vector<std::pair<CGRect, Action>> hits;
    // The rail blocks drawn; their hover highlight has square corners.
    std::vector<CGRect> squares;
    // The colours last painted per rail-block key; kept across rebuilds so that blocks fade.
    std::map<std::string, std::vector<Color>> lastTone;

    // 2 for a rectangle of `squares`, else half its height, at most 12.
    double hoverRadius(const CGRect& rect) const;

    // Colour roles, following the accents in force (the alert tones during a red alert).
    Color cBlue() const;
    Color cOrange() const;  // accent 3
    Color cSalmon() const;
    Color cLav() const;  // accent 1
    Color cAmber() const;

    // A plain layer; with `corners` only those corners are rounded.
    std::shared_ptr<Layer> box(const CGRect& frame, const Color& colour, double radius,
                               std::optional<unsigned> corners = std::nullopt);
    // A whole rail: head elbow, one block per row that fits above the foot, a filler, the foot elbow.
    // Returns the blocks drawn, top to bottom.
    std::vector<CGRect> rail(double x, double top, double footTop, double armW, const Color& head,
                             const std::vector<std::pair<std::string, Tone>>& rows, const Color& fill, bool mirrored,
                             double blockH);
    // The view's width / 1400, clamped to 0.7 … 1.
    double k() const;
    // A text layer in `rect`: the display face upper-cased and kerned (size scaled by k unless
    // `fixed`), or the monospaced system face unchanged with `mono`; shortened with "…".
    std::shared_ptr<TextLayer> text(const std::string& text, const CGRect& rect, double size, const Color& colour,
                                    TextAlignment align, bool mono, bool fixed);
    // The skin's pill; with an action it becomes a click region.
    std::shared_ptr<Layer> pill(const std::string& label, const CGRect& frame, const Color& colour, bool lit,
                                Action action = nullptr);
    // Shows the colour for 55 % of every 1.1 s and a dimmed colour for the rest; nothing under Reduce Motion.
    void blink(Layer& layer, const Color& colour);
    void elbow(double x, double y, double barW, double armW, double armH, double height, const Color& colour, bool mirrored);
    void elbowBottom(double x, double y, double barW, double armW, double armH, double height, const Color& colour,
                     bool mirrored);
    // The skin's sheen of the path's bounding box in `colour`, masked by the path; with `mirroredIn`
    // (x, w) the path is first mirrored about x + w / 2.
    void addShape(const Path& path, const Color& colour, std::optional<std::pair<double, double>> mirroredIn = std::nullopt);
    std::shared_ptr<GradientLayer> sheen(const CGRect& rect, const Color& colour);
    void railBox(const CGRect& rect, const Tone& tone, const std::string& key);
    bool reduceMotion() const;
    // Puts a repeating animation in step with every other of its period, whenever it was added.
    static void phaseLock(Animation& animation, double period);
    // Opacity from 1 to `low` and back over `period`; nothing under Reduce Motion.
    void pulse(Layer& layer, float low, double period);
    // A gauge of 28 segments between `radius` − 12 and `radius`, those with i < fraction × 28 lit.
    void ring(CGPoint centre, double radius, double fraction, const Color& colour, const std::string& label,
              const std::string& value);
};

}  // namespace vorn
