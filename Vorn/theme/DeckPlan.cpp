/*
 * Builds a panel of layers under one root and then changes it in place. `layout` has to come
 * first: it empties the root, creates the labels under string keys and, through `field`, the core
 * cells. `update` then finds labels by key and cells by index, and compares each new value with
 * the one remembered, so that only differences reach a layer. A rebuild puts the placeholders
 * back, and they stay until the next update.
 */
#include "Vorn/theme/DeckPlan.h"

#include <chrono>
#include <cmath>
#include <numbers>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/system/MachineFacts.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
constexpr char kSub[] = "DECK PLAN \u00B7 NO WINDOWS ON THIS WORKSPACE";
// These read the Theme at the call; a layer keeps the colour it was given until it is written
// again.
Color accent(int k) { return toColor(Theme::accent(k)); }
Color textColour() { return toColor(Theme::palette().text); }
Color ground() { return toColor(Theme::palette().ground); }
Color primary() { return toColor(Theme::palette().primary); }
std::string upper(const std::string& s) { return UnicodeText::upper(s); }
}  // namespace

DeckPlan::Machine DeckPlan::Machine::current() {
    Machine m;
    m.name = MachineFacts::name();
    m.user = MachineFacts::userFullName();
    m.model = MachineFacts::model();
    m.chip = MachineFacts::chip();
    m.cores = MachineFacts::activeProcessors();
    // Bytes to units of 2^30, rounded to the nearest: 17179869184 gives 16.
    m.memoryGB = int(std::llround(double(MachineFacts::physicalMemory()) / 1073741824.0));
    m.os = MachineFacts::osText();
    m.bootTime = MachineFacts::bootTime();
    return m;
}

DeckPlan::DeckPlan() : DeckPlan(Machine::current()) {}

DeckPlan::DeckPlan(Machine machine) : root_(Layer::make()), machine_(std::move(machine)) {
    // The panel starts hidden, and nothing here reveals it; that is left to the holder of
    // `root()`.
    root_->hidden = true;
    auto main = NSScreen::mainScreen();
    // Read once, at construction; the layers built later copy it from the root.
    root_->contentsScale = main ? main->backingScaleFactor : 2;
    root_->name = "deck-plan";
    // Whole seconds, the unit of `bootTime`, from which `update` subtracts it.
    wallNow = [] {
        return int64_t(std::chrono::system_clock::to_time_t(RunLoop::main().clock().wallNow()));
    };
}

// Adds a text layer to the root and registers it under `key`. Keys must be distinct within one
// build: a second use would take over the map entry while the first layer stayed on screen, out of
// reach of updates.
void DeckPlan::label(const std::string& key, const std::string& value, double size, Font::Weight weight,
                     const Color& colour, TextAlignment align, const CGRect& frame) {
    auto layer = TextLayer::make();
    Font font = Theme::display(size);
    // Semibold and heavier are applied as a weight trait; lighter weights keep the display font.
    if (weight >= Font::Weight::semibold)
        if (auto weighted = Font::family(font.familyName(), size, weight)) font = *weighted;
    layer->font = font;
    layer->fontSize = size;
    layer->foregroundColor = colour;
    layer->string = value;
    layer->alignmentMode = align;
    layer->truncationMode = TextTruncation::end;
    layer->isWrapped = false;
    layer->contentsScale = root_->contentsScale;
    layer->setFrame(frame);
    root_->addSublayer(layer);
    labels_[key] = layer;
    lastValues_[key] = value;
}

void DeckPlan::layout(const CGRect& rect) {
    if (rect == built_) return;
    // Recorded before the size check, so a rectangle that is too small also counts as built and
    // leaves the panel empty.
    built_ = rect;
    Transaction::Scope quiet(true);
    root_->removeAllSublayers();
    // The lookups go together with the layers; otherwise updates would write to layers that are no
    // longer shown.
    coreCells_.clear();
    coreAlphas_.clear();
    labels_.clear();
    lastValues_.clear();
    // The negated comparisons also turn away a NaN size. Exactly 600 or 400 is still too small.
    if (!(rect.width() > 600) || !(rect.height() > 400)) return;
    double scale = root_->contentsScale;
    auto plain = [&](const CGRect& frame, const Color& colour, double radius) {
        auto l = Layer::make();
        l->setFrame(frame);
        l->backgroundColor = colour;
        l->cornerRadius = radius;
        l->contentsScale = scale;
        root_->addSublayer(l);
        return l;
    };
    // Added first, so that it lies beneath everything else.
    plain(rect, ground().withAlpha(0.92), 0);

    // Margins of 3.5 % at the sides and 6 % above and below leave 93 % and 88 %.
    CGRect f(rect.minX() + 0.035 * rect.width(), rect.minY() + 0.06 * rect.height(), rect.width() * 0.93,
             rect.height() * 0.88);
    // The scale for sizes and offsets: a rectangle 2560 wide gives 2380.8 / 1700 ≈ 1.4, hence H ≈
    // 75.6. It stays 1 up to an inner width of 1700 and 2 from 3400.
    double s = std::clamp(f.width() / 1700, 1.0, 2.0);
    double H = 54 * s;
    const auto L = TextAlignment::left, R = TextAlignment::right;
    const auto medium = Font::Weight::medium, semibold = Font::Weight::semibold, bold = Font::Weight::bold;

    // H is at least 54, so the radius comes out as 22. Only the outer corners are rounded here and
    // on the right band.
    auto left = plain(CGRect(f.minX(), f.minY(), 0.36 * f.width(), H), accent(2), std::min(H / 2, 22.0));
    left->maskedCorners = minXMinYCorner | minXMaxYCorner;
    label("name", upper(machine_.name), 0.62 * H, bold, primary(), L,
          CGRect(f.minX() + 22, f.minY() + 6, 0.36 * f.width() - 30, H));
    auto right = plain(CGRect(f.maxX() - 0.3 * f.width(), f.minY(), 0.3 * f.width(), H), accent(1), std::min(H / 2, 22.0));
    right->maskedCorners = maxXMinYCorner | maxXMaxYCorner;
    label("model", upper(machine_.model), 0.5 * H, bold, ground(), R,
          CGRect(f.maxX() - 0.3 * f.width(), f.minY() + 10, 0.3 * f.width() - 24, H));

    // Centred: 0.23 of the width on each side of the middle leaves 0.27 at either edge, where the
    // facts take 0.15 and the readouts 0.18.
    CGRect g(f.midX() - 0.23 * f.width(), f.minY() + H + 0.14 * f.height(), 0.46 * f.width(), 0.4 * f.height());
    field(g, s);

    // With s = 1 and a field 352 high, a fifth is 70.4 and is cut to 44, so the rows start 1.35 ×
    // 44 = 59.4 apart.
    double rowH = std::max(std::min(g.height() / 5, 44 * s), 30.0);
    const char* facts[] = {"CHIP", "CORES", "MEMORY", "OPERATOR"};
    std::string values[] = {upper(machine_.chip), std::to_string(machine_.cores), std::to_string(machine_.memoryGB) + " GB",
                            upper(machine_.user)};
    const char* readouts[] = {"PROCESSOR LOAD", "MEMORY IN USE", "STORAGE FREE", "CORE TEMPERATURE"};
    for (int i = 0; i < 4; ++i) {
        // The row number completes the keys: "lv0" holds the chip, "rv0" the processor load.
        // Readouts show a dash until an update brings a text for their key.
        std::string n = std::to_string(i);
        double y = g.minY() + 1.35 * rowH * i;
        label("lk" + n, facts[i], 13 * s, medium, textColour().withAlpha(0.55), L, CGRect(f.minX(), y, 0.15 * f.width(), rowH));
        label("lv" + n, values[i], 17 * s, semibold, textColour(), L, CGRect(f.minX(), y + 17 * s, 0.15 * f.width(), rowH));
        plain(CGRect(f.minX(), y + 40 * s, 0.14 * f.width(), 1), textColour().withAlpha(0.22), 0);
        label("rk" + n, readouts[i], 13 * s, medium, textColour().withAlpha(0.55), R,
              CGRect(f.maxX() - 0.18 * f.width(), y, 0.18 * f.width(), rowH));
        label("rv" + n, "\u2014", 17 * s, semibold, accent(0), R,
              CGRect(f.maxX() - 0.18 * f.width(), y + 17 * s, 0.18 * f.width(), rowH));
        plain(CGRect(f.maxX() - 0.17 * f.width(), y + 40 * s, 0.17 * f.width(), 1), textColour().withAlpha(0.22), 0);
    }

    // Measured up from the bottom of `rect`, not of `f`: the strip's values end at B + 76 s, 10 s
    // above the system line placed below.
    double B = rect.maxY() - 116 * s, W = f.width() / 5;
    plain(CGRect(f.minX(), B, f.width(), 10), accent(3), 0);
    const char* strip[] = {"FAN", "UPTIME", "NETWORK", "THERMAL PROBES", "WORKSPACE"};
    for (int i = 0; i < 5; ++i) {
        std::string n = std::to_string(i);
        double x = f.minX() + W * i;
        label("bk" + n, strip[i], 12 * s, medium, textColour().withAlpha(0.5), L, CGRect(x, B + 22 * s, W - 20, 20 * s));
        label("bv" + n, "\u2014", 19 * s, bold, primary(), L, CGRect(x, B + 46 * s, W - 20, 30 * s));
    }
    label("os", upper(machine_.os), 13 * s, medium, textColour().withAlpha(0.45), R,
          CGRect(f.minX(), rect.maxY() - 30 * s, f.width(), 20 * s));
    label("sub", kSub, 13 * s, medium, textColour().withAlpha(0.4), L, CGRect(f.minX() + 8, f.minY() + H + 14 * s, 0.5 * f.width(), 20 * s));
}

// Appends to the root and to the core vectors without clearing them, so it relies on `layout`
// having done so.
void DeckPlan::field(const CGRect& g, double s) {
    double scale = root_->contentsScale;
    auto shape = [&](const Path& path, const Color& colour) {
        auto l = ShapeLayer::make();
        l->path = path;
        l->fillColor = colour;
        l->contentsScale = scale;
        root_->addSublayer(l);
    };
    const double pi = std::numbers::pi;
    // Left elbow: a bar 44 s wide and an arm 30 s thick.
    {
        // The inner radius follows the outer one: 58 and 20.3 at s = 1.
        double r = 58 * s, ri = 0.35 * r, bar = 44 * s, arm = 30 * s;
        Path p;
        p.moveTo({g.minX(), g.maxY()});
        p.lineTo({g.minX(), g.minY() + r});
        // With y pointing down, π is the left edge and 1.5 π the top. The inner arc runs the
        // opposite way, since the outline comes back along the inside.
        p.addArc({g.minX() + r, g.minY() + r}, r, pi, 1.5 * pi, false);
        p.lineTo({g.minX() + 0.42 * g.width(), g.minY()});
        p.lineTo({g.minX() + 0.42 * g.width(), g.minY() + arm});
        p.lineTo({g.minX() + bar + ri, g.minY() + arm});
        p.addArc({g.minX() + bar + ri, g.minY() + arm + ri}, ri, 1.5 * pi, pi, true);
        p.lineTo({g.minX() + bar, g.maxY()});
        p.closeSubpath();
        shape(p, accent(1));
    }
    for (int i = 0; i < 8; ++i) {
        // Widths repeat every three and accents every four, so no two of the eight share both
        // width and accent index.
        double w = (i % 3 == 0 ? 120 : i % 3 == 1 ? 78 : 156) * s;
        auto l = Layer::make();
        l->setFrame(CGRect(g.minX() + 58 * s, g.minY() + 56 * s + 26 * s * i, w, 18 * s));
        l->cornerRadius = 9 * s;
        l->backgroundColor = accent(i % 4).withAlpha(i % 2 == 0 ? 0.85 : 0.45);
        l->contentsScale = scale;
        root_->addSublayer(l);
    }
    auto grid = DeckPlanText::grid(machine_.cores, g.width(), g.height(), s);
    double ox = g.minX() + 0.46 * g.width(), oy = g.minY() + 56 * s;
    // Cells fill row by row, 8 s apart: with 4 columns, cell 5 lands in column 1 of row 1.
    for (int i = 0; i < grid.cells; ++i) {
        auto cell = Layer::make();
        cell->setFrame(CGRect(ox + (grid.cellWidth + 8 * s) * (i % grid.columns), oy + (grid.cellHeight + 8 * s) * (i / grid.columns),
                              grid.cellWidth, grid.cellHeight));
        cell->backgroundColor = accent(0).withAlpha(0.18);
        cell->cornerRadius = 3;
        cell->contentsScale = scale;
        root_->addSublayer(cell);
        coreCells_.push_back(cell);
        // Both vectors must stay parallel, as `update` indexes them together. The value equals the
        // alpha just painted, so a core that remains at 0.18 costs no write.
        coreAlphas_.push_back(0.18);
    }
    // Right elbow: a bar 34 s wide and an arm 22 s thick.
    {
        double r = 46 * s, ri = 0.3 * r, bar = 34 * s, arm = 22 * s;
        Path p;
        p.moveTo({g.maxX(), g.maxY()});
        p.lineTo({g.maxX(), g.minY() + r});
        // The mirror image of the left elbow: from 0 the angle decreases to 1.5 π, that is −0.5 π,
        // a quarter turn. The opposite direction would sweep three quarters.
        p.addArc({g.maxX() - r, g.minY() + r}, r, 0, 1.5 * pi, true);
        p.lineTo({g.maxX() - 0.2 * g.width(), g.minY()});
        p.lineTo({g.maxX() - 0.2 * g.width(), g.minY() + arm});
        p.lineTo({g.maxX() - bar - ri, g.minY() + arm});
        p.addArc({g.maxX() - bar - ri, g.minY() + arm + ri}, ri, 1.5 * pi, 0, false);
        p.lineTo({g.maxX() - bar, g.maxY()});
        p.closeSubpath();
        shape(p, accent(2).withAlpha(0.85));
    }
    const double nominal[] = {150, 92, 210, 120};
    double x = g.minX() + 58 * s;
    // A pill starts only while more than 74 s remain to the right edge, and it is cut to end 54 s
    // before that edge, so even the last one is over 20 s wide.
    for (int i = 0; x < g.maxX() - 34 * s - 40 * s; ++i) {
        double n = s * nominal[i % 4];
        auto l = Layer::make();
        l->setFrame(CGRect(x, g.maxY() - 26 * s, std::min(n, g.maxX() - 34 * s - 20 * s - x), 20 * s));
        l->cornerRadius = 10 * s;
        l->backgroundColor = accent((i + 2) % 4).withAlpha(i % 3 == 0 ? 0.8 : 0.38);
        l->contentsScale = scale;
        root_->addSublayer(l);
        x += n + 10 * s;
    }
    label("gridcap", "CORE ACTIVITY", 12 * s, Font::Weight::medium, textColour().withAlpha(0.5), TextAlignment::left,
          CGRect(g.minX() + 0.46 * g.width(), g.minY() + 56 * s - 22 * s, 0.5 * g.width(), 18 * s));
}

// A key without a label is dropped before anything is remembered, so `text` does not report a
// value that is not shown.
void DeckPlan::set(const std::string& key, const std::string& value) {
    auto last = lastValues_.find(key);
    if (last != lastValues_.end() && last->second == value) return;
    auto label = labels_.find(key);
    if (label == labels_.end()) return;
    lastValues_[key] = value;
    label->second->string = value;
    ++writes_;
}

void DeckPlan::update(const Live& live) {
    Transaction::Scope quiet(true);
    std::optional<int64_t> since;
    // Uptime needs both times: booted at 1000 and now 4600 gives 3600. Otherwise it stays empty,
    // which `liveTexts` has to handle.
    if (machine_.bootTime && wallNow) since = wallNow() - *machine_.bootTime;
    for (const auto& [key, value] : DeckPlanText::liveTexts(live, since)) set(key, value);
    for (size_t i = 0; i < coreCells_.size(); ++i) {
        double alpha = DeckPlanText::coreAlpha(live.cores, i);
        // Exact comparison is enough, because the same inputs give the same alpha again.
        if (alpha == coreAlphas_[i]) continue;
        coreAlphas_[i] = alpha;
        coreCells_[i]->backgroundColor = accent(0).withAlpha(alpha);
        ++writes_;
    }
}

// Answers from the remembered values, placeholders included; a key not built gives nothing.
std::optional<std::string> DeckPlan::text(const std::string& key) const {
    auto it = lastValues_.find(key);
    if (it == lastValues_.end()) return std::nullopt;
    return it->second;
}

}  // namespace vorn
