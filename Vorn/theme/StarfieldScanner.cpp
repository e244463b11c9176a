/*
 * Draws an animated star scanner as a tree of layers and rebuilds that tree when what it was drawn
 * from changes. layout() calls rebuildIfNeeded(), which compares the size and a key of palette
 * name and alert state with those in built_ and, on a difference, runs build(). That stacks the
 * parts back to front: still dots, star emitter, grid, course curve, tunnel brackets, reticle and
 * edge columns. bracket(), reticle() and sideBracket() return detached layers, which build() adds
 * to the view's layer.
 */
#include "Vorn/theme/StarfieldScanner.h"

#include <cmath>
#include <random>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Platform/graphics/Gradient.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/StarfieldPlan.h"

namespace vorn {

namespace {

constexpr double kTunnelPeriod = 5.2;

Color withAlpha(const SRGBColour& c, double alpha) { return toColor(c.withAlpha(alpha)); }

// A soft white dot: opaque to 30 % of its radius, fading out to the edge.
Image starImage() {
    Bitmap bitmap(32, 32);
    GraphicsContext ctx(bitmap);
    Gradient g{{Color::rgb(1, 1, 1, 1), Color::rgb(1, 1, 1, 1), Color::rgb(1, 1, 1, 0)}, {0, 0.3, 1}};
    ctx.drawRadialGradient(g, {16, 16}, 0, {16, 16}, 16);
    return Image(bitmap, 1);
}

std::shared_ptr<TextLayer> label(const std::string& text, double size, const Color& colour, const CGRect& frame) {
    auto t = TextLayer::make();
    t->contentsScale = 2;
    t->attributedString = AttributedString(text, TextAttributes(Theme::display(size), colour, 0.8));
    t->setFrame(frame);
    return t;
}

// uniform_real_distribution excludes its upper bound, so the bound passed is the next double above
// high, which lets high itself be drawn. The engine is seeded once and shared by later calls.
double defaultUniform(double low, double high) {
    static std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(low, std::nextafter(high, high + 1))(engine);
}

}  // namespace

// now and uniform get defaults here but can be replaced from outside; build() calls them without a
// check, so a replacement must not be empty.
StarfieldScanner::StarfieldScanner(CGRect frame)
    : View(frame), now([] { return std::chrono::system_clock::now(); }), uniform(defaultUniform), stars_(EmitterLayer::make()) {
    setWantsLayer(true);
    layer()->masksToBounds = true;
    layer()->cornerRadius = 10;
}

void StarfieldScanner::layout() {
    View::layout();
    rebuildIfNeeded();
}

// Too small a view returns before built_ is touched, so a later layout at a usable size still
// finds a difference and builds. The alert state is part of the key because it changes colours
// without changing the palette's name.
void StarfieldScanner::rebuildIfNeeded() {
    std::string key = StarfieldPlan::paletteKey(Theme::palette().name, Theme::alertActive);
    CGSize size = bounds().size;
    if (!StarfieldPlan::buildable(size.width, size.height)) return;
    if (built_ && built_->first == size && built_->second == key) return;
    built_ = std::make_pair(size, key);
    build();
}

void StarfieldScanner::build() {
    if (!layer()) {
        Log::warn("scanner: no layer to build on");
        return;
    }
    ++builds_;
    Layer& root = *layer();
    // This also detaches stars_, which outlives the build, so it is set up anew and added again
    // below.
    root.removeAllSublayers();
    const Palette& palette = Theme::palette();
    root.backgroundColor = toColor(palette.ground);
    const double W = bounds().width(), H = bounds().height();
    const Rect scope = StarfieldPlan::scope(W, H);
    const CGRect R(scope.x, scope.y, scope.w, scope.h);
    const bool still = MotionPreference::reduceMotion();
    const SRGBColour grid = Theme::accent(3);
    // Theme::accent() switches to the alert colours by itself, while palette.band does not, so the
    // course needs its own choice.
    const SRGBColour course = Theme::alertActive ? palette.alert : palette.band;

    // Streaming stars.
    stars_->removeAllAnimations();
    stars_->setFrame(R);
    stars_->emitterPosition = CGPoint{R.width() / 2, R.height() / 2};
    stars_->emitterShape = EmitterLayer::Shape::rectangle;
    stars_->emitterSize = CGSize{0.12 * R.width(), 0.12 * R.height()};
    stars_->renderMode = EmitterLayer::RenderMode::additive;
    EmitterCell cell;
    cell.contents = starImage();
    cell.birthRate = StarfieldPlan::birthRate(W, H, still);
    cell.lifetime = 6;
    cell.lifetimeRange = 2;
    cell.velocity = 18;
    cell.velocityRange = 14;
    cell.emissionRange = 2 * M_PI;
    // A star starts tiny and faint and grows as it flies out. Leaving the random spread aside, the
    // 32-point image is drawn at 0.025, or 0.8 points, and gains 0.018 a second, reaching 0.133,
    // or about 4.3 points, after 6 seconds; alpha climbs from 0.15 by 0.35 a second.
    cell.scale = 0.025;
    cell.scaleRange = 0.015;
    cell.scaleSpeed = 0.018;
    cell.alphaSpeed = 0.35;
    cell.alphaRange = 0.3;
    cell.color = Color::rgb(1, 1, 1, 0.15);
    cell.yAcceleration = 0;
    stars_->emitterCells = {cell};

    // The still field.
    auto field = Layer::make();
    field->setFrame(R);
    int count = StarfieldPlan::stillStars(W, H);
    for (int i = 0; i < count; ++i) {
        double s = uniform(0.8, 2.2);
        double x = uniform(0, R.width());
        double y = uniform(0, R.height());
        double alpha = uniform(0.25, 0.8);
        auto dot = Layer::make();
        dot->setFrame(CGRect(x, y, s, s));
        dot->cornerRadius = s / 2;
        dot->backgroundColor = Color::rgb(1, 1, 1, alpha);
        field->addSublayer(dot);
    }
    root.addSublayer(field);
    root.addSublayer(stars_);

    // The tactical grid.
    auto lines = ShapeLayer::make();
    Path gridPath;
    for (double f : {0.25, 0.5, 0.75}) {
        gridPath.moveTo({R.minX() + R.width() * f, R.minY()});
        gridPath.lineTo({R.minX() + R.width() * f, R.maxY()});
        gridPath.moveTo({R.minX(), R.minY() + R.height() * f});
        gridPath.lineTo({R.maxX(), R.minY() + R.height() * f});
    }
    lines->path = gridPath;
    lines->strokeColor = withAlpha(grid, 0.45);
    lines->lineWidth = 0.75;
    lines->fillColor.reset();
    root.addSublayer(lines);

    auto seconds = std::chrono::duration<double>(now().time_since_epoch()).count();
    auto day = StarfieldPlan::day(seconds);
    // A label sits just right of its column line with its bottom edge on the row line: in a scope
    // 400 high, row 2 is 200 down and the label spans 187 to 200.
    for (const auto& l : StarfieldPlan::gridLabels(day))
        root.addSublayer(label(l.text, 9, withAlpha(grid, 0.8),
                               CGRect(R.minX() + R.width() * l.column / 4 + 3, R.minY() + R.height() * l.row / 4 - 13, 90, 13)));

    // The course.
    auto curve = ShapeLayer::make();
    Path coursePath;
    coursePath.moveTo({R.minX(), R.midY() - 0.05 * R.height()});
    coursePath.curveTo({R.midX(), R.midY() - 0.25 * R.height()}, {R.midX(), R.midY() + 0.35 * R.height()},
                       {R.maxX(), R.midY() + 0.28 * R.height()});
    curve->path = coursePath;
    curve->strokeColor = withAlpha(course, 0.55);
    curve->lineWidth = 3;
    curve->fillColor.reset();
    root.addSublayer(curve);

    // The tunnel.
    const SRGBColour tunnel[4] = {course, Theme::accent(1), Theme::accent(3), palette.primary};
    const double U = 0.62 * R.width();
    // The height follows the width until it would pass 70 % of the scope: in a 400 × 200 scope U
    // is 248, 0.62 of that is 153.8, and the cap makes it 140.
    const double bh = std::min(0.62 * U, 0.7 * R.height());
    const CGRect frameRect(R.midX() - U / 2, R.midY() - bh / 2, U, bh);
    const double stillScales[4] = {1.0, 0.66, 0.42, 0.24};
    for (int j = 0; j < 4; ++j) {
        auto b = bracket(frameRect, tunnel[j], 3.5);
        if (still) {
            b->transform = AffineTransform::scale(stillScales[j], stillScales[j]);
            b->opacity = 0.9;
        } else {
            // The layer itself stays invisible and the fade alone shows it; without the running
            // group nothing of the bracket would be seen. At the largest scale, 1.55, a bracket
            // 0.62 of the scope wide spans about 0.96 of it.
            b->opacity = 0;
            auto scale = BasicAnimation::make("transform.scale");
            scale->fromValue = 0.06;
            scale->toValue = 1.55;
            scale->timingFunction = TimingFunction(0.55, 0, 0.9, 0.6);
            auto fade = KeyframeAnimation::make("opacity");
            fade->values = {0.0, 0.95, 0.95, 0.0};
            fade->keyTimes = {0, 0.25, 0.8, 1};
            auto width = BasicAnimation::make("lineWidth");
            width->fromValue = 1.2;
            width->toValue = 5.5;
            // Each part runs the whole of the group's period.
            for (Animation* a : std::initializer_list<Animation*>{scale.get(), fade.get(), width.get()}) a->duration = kTunnelPeriod;
            auto group = AnimationGroup::make();
            group->animations = {scale, fade, width};
            group->duration = kTunnelPeriod;
            group->repeatCount = INFINITY;
            // The media time ties the phase to the clock and not to the moment of building, so a
            // rebuild carries on where the old brackets were. The j term adds 0, 1.3, 2.6 and 3.9
            // seconds; fmod drops whole periods, which a repeating group doesn't notice.
            group->timeOffset = std::fmod(currentMediaTime() + j * kTunnelPeriod * 0.25, kTunnelPeriod);
            b->addAnimation(group, "tunnel");
        }
        root.addSublayer(b);
    }

    root.addSublayer(label(StarfieldPlan::designation(day), 13, withAlpha(course, 0.9),
                           CGRect(R.minX() + 0.18 * R.width(), R.midY() - 6, 90, 17)));

    auto mark = reticle(10, Theme::accent(1));
    CGPoint at{R.minX() + 0.82 * R.width(), R.minY() + 0.32 * R.height()};
    mark->position = at;
    if (!still) {
        // With no fromValue the drift starts at the position set above. It glides left and down
        // for 9 seconds and back for 9, without end.
        auto drift = BasicAnimation::make("position");
        drift->toValue = CGPoint{at.x - 0.06 * R.width(), at.y + 0.08 * R.height()};
        drift->duration = 9;
        drift->autoreverses = true;
        drift->repeatCount = INFINITY;
        drift->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
        mark->addAnimation(drift, "drift");
    }
    root.addSublayer(mark);

    root.addSublayer(sideBracket(0, 26, H, true));
    root.addSublayer(sideBracket(W - 26, 26, H, false));
}

// Draws an opening and a closing bracket in the layer's own coordinates, from 0 to w and h, so
// scaling the layer scales the whole frame about its centre. The arms are 12 % of the width but at
// most 18: 100 wide gives 12, 248 wide gives 18.
std::shared_ptr<ShapeLayer> StarfieldScanner::bracket(const CGRect& rect, const SRGBColour& colour, double width) const {
    auto l = ShapeLayer::make();
    l->setFrame(rect);
    const double w = rect.width(), h = rect.height();
    const double L = std::min(0.12 * w, 18.0);
    Path p;
    p.moveTo({L, 0});
    p.lineTo({6, 0});
    p.quadCurveTo({0, 0}, {0, 6});
    p.lineTo({0, h - 6});
    p.quadCurveTo({0, h}, {6, h});
    p.lineTo({L, h});
    p.moveTo({w - L, 0});
    p.lineTo({w - 6, 0});
    p.quadCurveTo({w, 0}, {w, 6});
    p.lineTo({w, h - 6});
    p.quadCurveTo({w, h}, {w - 6, h});
    p.lineTo({w - L, h});
    l->path = p;
    l->strokeColor = toColor(colour);
    l->lineWidth = width;
    l->lineCap = LineCap::round;
    l->fillColor.reset();
    return l;
}

std::shared_ptr<ShapeLayer> StarfieldScanner::reticle(double r, const SRGBColour& colour) const {
    auto l = ShapeLayer::make();
    // The bounds are centred on the origin, so setting the layer's position puts the crossing
    // point there. For r = 10 they run from -16 to 16, just to the ends of the ticks, which start
    // 4 inside the circle and end 6 outside it.
    l->bounds = CGRect(-r - 6, -r - 6, 2 * r + 12, 2 * r + 12);
    Path p;
    p.addEllipse(CGRect(-r, -r, 2 * r, 2 * r));
    p.moveTo({0, -(r - 4)});
    p.lineTo({0, -(r + 6)});
    p.moveTo({0, r - 4});
    p.lineTo({0, r + 6});
    p.moveTo({-(r - 4), 0});
    p.lineTo({-(r + 6), 0});
    p.moveTo({r - 4, 0});
    p.lineTo({r + 6, 0});
    l->path = p;
    l->strokeColor = withAlpha(colour, 0.85);
    l->lineWidth = 1.5;
    l->fillColor.reset();
    return l;
}

std::shared_ptr<Layer> StarfieldScanner::sideBracket(double x, double w, double h, bool left) const {
    const Palette& palette = Theme::palette();
    auto box = Layer::make();
    box->setFrame(CGRect(x, 0, w, h));
    const SRGBColour elbow = Theme::accent(3).blended(0.1, SRGBColour::white());
    auto elbowLayer = [&](bool top) {
        // Drawn for the top; the bottom one is the same shape mirrored.
        auto Y = [&](double y) { return top ? y : h - y; };
        Path p;
        if (left) {
            p.moveTo({w, Y(0)});
            p.lineTo({12, Y(0)});
            p.quadCurveTo({0, Y(0)}, {0, Y(12)});
            p.lineTo({0, Y(18)});
            p.lineTo({0.55 * w, Y(18)});
            p.lineTo({0.55 * w, Y(7)});
            p.lineTo({w, Y(7)});
        } else {
            p.moveTo({0, Y(0)});
            p.lineTo({w - 12, Y(0)});
            p.quadCurveTo({w, Y(0)}, {w, Y(12)});
            p.lineTo({w, Y(18)});
            p.lineTo({0.45 * w, Y(18)});
            p.lineTo({0.45 * w, Y(7)});
            p.lineTo({0, Y(7)});
        }
        p.closeSubpath();
        auto s = ShapeLayer::make();
        s->setFrame(CGRect(0, 0, w, h));
        s->path = p;
        s->fillColor = toColor(elbow);
        s->strokeColor.reset();
        return s;
    };
    box->addSublayer(elbowLayer(true));
    box->addSublayer(elbowLayer(false));

    struct Block {
        double fraction;
        SRGBColour colour;
    };
    std::vector<Block> blocks;
    if (left) {
        blocks = {{0.34, Theme::accent(3)},
                  {0.08, Theme::accent(1)},
                  {0.10, palette.text.withAlpha(0.7)},
                  {0.12, Theme::accent(1)},
                  {0.36, Theme::accent(0).blended(0.4, palette.ground)}};
    } else {
        blocks = {{0.12, Theme::accent(1).blended(0.3, SRGBColour::white())},
                  {0.33, palette.primary},
                  {0.15, Theme::accent(3).blended(0.45, SRGBColour::white())},
                  {0.40, palette.primary}};
    }
    // The fractions of either set add up to 1 and share the height less 22 at each end, which
    // clears the 18-high elbows. For h = 244 the left column's first block is 200 × 0.34 - 3 = 65
    // high, and the next starts at 90. The floor of 4 keeps block heights positive.
    double y = 22;
    for (const auto& b : blocks) {
        double bh = std::max((h - 44) * b.fraction - 3, 4.0);
        auto block = Layer::make();
        block->setFrame(CGRect(left ? 0 : 0.45 * w, y, 0.55 * w, bh));
        block->backgroundColor = toColor(b.colour);
        box->addSublayer(block);
        y += bh + 3;
    }
    return box;
}

}  // namespace vorn
