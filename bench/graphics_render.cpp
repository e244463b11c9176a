// Rendering a desk-sized layer tree: 2,000 layers over 3000 × 1600 points (rounded boxes, shape
// paths, gradients, borders and text, as the chrome has them), at 1× and 2×. Each benchmark also
// reports `vs_immediate`: its time over that of filling the same 2,000 rounded rectangles straight
// into a cairo context, the floor any retained tree pays on top of. The target bitmap is reused
// between frames; `BM_RenderFreshBitmap` shows the cost of a new one each time.
// `BM_TreeVsBareCairo` sets the tree's frame against the very same shapes drawn straight with cairo
// and pango (the text laid out once, as a program drawing a fixed chrome would keep it), in
// alternated rounds; it reports the median and spread of the rounds' time ratios.
// `BM_MaskedRails` draws the rails' window: a container of filled rectangles under an even-odd mask
// with rounded holes, whole and as the small part a window repaints where an accent fades. The mask
// is a plain shape, which the renderer draws as a clip; the same tree with an empty sublayer in its
// mask (the same picture) makes it draw the mask as a picture of its alpha instead. Frames of the two
// alternate; it reports each one's median frame and the median of the rounds' ratios. Drawn whole,
// the picture's three groups the size of the screen cost many times more when the allocator maps
// them fresh each frame, as it does for a program that draws only them; the clip's frames in between
// leave it holding the memory, so the ratio here is the one for memory already held. Run with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456 to hold
// it in every build alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <pango/pangocairo.h>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"

#include "RatioReporter.h"

using namespace vorn;

namespace {

constexpr int kLayers = 2000;
constexpr CGSize kDesk{3000, 1600};

CGRect cell(int i) {
    // A 50 × 40 grid of 60 × 40-point cells.
    int col = i % 50, row = (i / 50) % 40;
    return CGRect(col * 60 + 4, row * 40 + 4, 52, 32);
}

constexpr double kTextInsetX = 2, kTextInsetY = 8, kCorner = 8, kBorder = 2, kKern = 0.96;

std::string label(int i) { return "R." + std::to_string(i); }

Color tone(int i) { return Color::hsb((i % 37) / 37.0, 0.6, 0.9); }

std::shared_ptr<Layer> buildTree() {
    auto root = Layer::make();
    root->setFrame(CGRect(0, 0, kDesk.width, kDesk.height));
    root->backgroundColor = Color::black();
    int made = 1;
    for (int i = 0; made < kLayers; ++i, ++made) {
        CGRect r = cell(i);
        switch (i % 5) {
        case 0:
        case 1: {
            auto l = Layer::make();
            l->setFrame(r);
            l->backgroundColor = tone(i);
            l->cornerRadius = kCorner;
            if (i % 10 == 0) {
                l->borderWidth = kBorder;
                l->borderColor = Color::white();
            }
            root->addSublayer(l);
            break;
        }
        case 2: {
            auto s = ShapeLayer::make();
            Path p;
            p.moveTo({r.minX(), r.maxY()});
            p.lineTo({r.minX(), r.minY() + 12});
            p.quadCurveTo({r.minX(), r.minY()}, {r.minX() + 12, r.minY()});
            p.lineTo({r.maxX(), r.minY()});
            p.lineTo({r.maxX(), r.minY() + 8});
            p.lineTo({r.minX() + 14, r.minY() + 8});
            p.lineTo({r.minX() + 14, r.maxY()});
            p.closeSubpath();
            s->path = p;
            s->fillColor = tone(i);
            root->addSublayer(s);
            break;
        }
        case 3: {
            auto g = GradientLayer::make();
            g->setFrame(r);
            g->colors = {tone(i).blendedOr(0.09, Color::white()), tone(i).blendedOr(0.08, Color::black())};
            root->addSublayer(g);
            break;
        }
        default: {
            auto t = TextLayer::make();
            t->setFrame(r.insetBy(kTextInsetX, kTextInsetY));
            t->attributedString = AttributedString(label(i), {Font::system(12), tone(i), kKern});
            t->alignmentMode = TextAlignment::right;
            root->addSublayer(t);
            break;
        }
        }
    }
    return root;
}

// The tree's shapes drawn straight with cairo and pango.
class BareChrome {
public:
    BareChrome() {
        // The text settings the kit lays out with, so that both shape the same glyphs.
        PangoFontMap* map = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, fo);
        cairo_font_options_destroy(fo);
        pango_context_set_round_glyph_positions(context_, FALSE);
        PangoFontDescription* font = pango_font_description_from_string(Font::system(12).pangoDescription().c_str());
        for (int i = 0; i + 1 < kLayers; ++i) {
            if (i % 5 != 4) continue;
            PangoLayout* layout = pango_layout_new(context_);
            pango_layout_set_font_description(layout, font);
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(kKern * PANGO_SCALE))));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
            const std::string text = label(i);
            pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            texts_.push_back({layout, logical.width / double(PANGO_SCALE) + kKern});
        }
        pango_font_description_free(font);
    }
    ~BareChrome() {
        for (auto& t : texts_) g_object_unref(t.layout);
        g_object_unref(context_);
    }

    void draw(Bitmap& bmp, double scale) const {
        bmp.fill(Color::clear());
        cairo_t* cr = cairo_create(bmp.surface());
        cairo_scale(cr, scale, scale);
        source(cr, Color::black());
        cairo_rectangle(cr, 0, 0, kDesk.width, kDesk.height);
        cairo_fill(cr);
        std::size_t text = 0;
        for (int i = 0; i + 1 < kLayers; ++i) {
            CGRect r = cell(i);
            switch (i % 5) {
            case 0:
            case 1:
                rounded(cr, r, kCorner);
                source(cr, tone(i));
                cairo_fill(cr);
                if (i % 10 == 0) {
                    rounded(cr, r.insetBy(kBorder / 2, kBorder / 2), kCorner - kBorder / 2);
                    source(cr, Color::white());
                    cairo_set_line_width(cr, kBorder);
                    cairo_stroke(cr);
                }
                break;
            case 2:
                cairo_move_to(cr, r.minX(), r.maxY());
                cairo_line_to(cr, r.minX(), r.minY() + 12);
                cairo_curve_to(cr, r.minX(), r.minY() + 4, r.minX() + 4, r.minY(), r.minX() + 12, r.minY());
                cairo_line_to(cr, r.maxX(), r.minY());
                cairo_line_to(cr, r.maxX(), r.minY() + 8);
                cairo_line_to(cr, r.minX() + 14, r.minY() + 8);
                cairo_line_to(cr, r.minX() + 14, r.maxY());
                cairo_close_path(cr);
                source(cr, tone(i));
                cairo_fill(cr);
                break;
            case 3: {
                Color top = tone(i).blendedOr(0.09, Color::white()), bottom = tone(i).blendedOr(0.08, Color::black());
                cairo_pattern_t* g = cairo_pattern_create_linear(r.midX(), r.minY(), r.midX(), r.maxY());
                cairo_pattern_add_color_stop_rgba(g, 0, top.red, top.green, top.blue, top.alpha);
                cairo_pattern_add_color_stop_rgba(g, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
                cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
                cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
                break;
            }
            default: {
                const Text& t = texts_[text++];
                CGRect box = r.insetBy(kTextInsetX, kTextInsetY);
                cairo_save(cr);
                cairo_rectangle(cr, box.minX(), box.minY(), box.width(), box.height());
                cairo_clip(cr);
                source(cr, tone(i));
                cairo_move_to(cr, box.maxX() - t.width, box.minY());
                pango_cairo_show_layout(cr, t.layout);
                cairo_restore(cr);
                break;
            }
            }
        }
        cairo_destroy(cr);
    }

private:
    struct Text {
        PangoLayout* layout;
        double width;
    };
    static void source(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }
    static void rounded(cairo_t* cr, const CGRect& r, double radius) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }
    PangoContext* context_ = nullptr;
    std::vector<Text> texts_;
};

double immediateSeconds(Bitmap& bmp, double scale) {
    auto start = std::chrono::steady_clock::now();
    GraphicsContext ctx(bmp, scale);
    ctx.setFillColor(Color::black());
    ctx.fill(CGRect(0, 0, kDesk.width, kDesk.height));
    for (int i = 0; i < kLayers - 1; ++i) {
        ctx.setFillColor(tone(i));
        ctx.fill(Path::roundedRect(cell(i), 8));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderLayerTree(benchmark::State& state) {
    double scale = static_cast<double>(state.range(0));
    auto tree = buildTree();
    // Both draw into bitmaps already in memory, as a display redrawing its frames does.
    Bitmap bmp(int(kDesk.width * scale), int(kDesk.height * scale));
    double baseline = 1e9;
    for (int i = 0; i < 5; ++i) baseline = std::min(baseline, immediateSeconds(bmp, scale));
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        renderLayerTreeInto(bmp, *tree, RunLoop::main().now(), scale);
        benchmark::DoNotOptimize(bmp.surface());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["layers"] = kLayers;
    state.counters["vs_immediate"] = (total / std::max<int64_t>(runs, 1)) / baseline;
}
BENCHMARK(BM_RenderLayerTree)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_RenderFreshBitmap(benchmark::State& state) {
    double scale = static_cast<double>(state.range(0));
    auto tree = buildTree();
    for (auto _ : state) benchmark::DoNotOptimize(renderLayerTree(*tree, RunLoop::main().now(), kDesk, scale).surface());
}
BENCHMARK(BM_RenderFreshBitmap)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);


void BM_TreeVsBareCairo(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    auto tree = buildTree();
    BareChrome bare;
    Bitmap bmp(int(kDesk.width * scale), int(kDesk.height * scale));
    auto seconds = [](auto&& draw) { return threadSecondsOf([&] { draw(); }); };
    auto kit = [&] { renderLayerTreeInto(bmp, *tree, RunLoop::main().now(), scale); };
    auto straight = [&] { bare.draw(bmp, scale); };
    kit();  // both warm: fonts loaded, glyphs cached
    straight();
    constexpr int rounds = 21, framesPerRound = 4;
    std::vector<double> ratios;
    for (auto _ : state) {
        ratios.clear();
        for (int round = 0; round < rounds; ++round) {
            double a = 0, b = 0;
            for (int f = 0; f < framesPerRound; ++f) {
                // Alternated frame by frame, the first of each pair switching every round.
                if ((round + f) % 2 == 0) {
                    a += seconds(kit);
                    b += seconds(straight);
                } else {
                    b += seconds(straight);
                    a += seconds(kit);
                }
            }
            ratios.push_back(a / b);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["tree_vs_bare"] = ratios[ratios.size() / 2];
    state.counters["tree_vs_bare_min"] = ratios.front();
    state.counters["tree_vs_bare_max"] = ratios.back();
}
BENCHMARK(BM_TreeVsBareCairo)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr CGSize kRailsScreen{1600, 900};

// The rails of a screen of six tiles: rectangles along the edges and between the tiles in a
// container, under an even-odd mask of the screen with the tiles cut out, rounded.
std::shared_ptr<Layer> buildRails(bool maskAsPicture) {
    auto root = Layer::make();
    root->setFrame(CGRect(0, 0, kRailsScreen.width, kRailsScreen.height));
    auto container = Layer::make();
    container->setFrame(CGRect(0, 0, 20000, 20000));
    auto cutouts = ShapeLayer::make();
    cutouts->fillRule = FillRule::evenOdd;
    Path mask = Path::rect(CGRect(0, 0, kRailsScreen.width, kRailsScreen.height));
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row) mask.addRoundedRect(CGRect(12 + col * 530, 40 + row * 430, 518, 418), 12, 12);
    cutouts->path = mask;
    if (maskAsPicture) cutouts->addSublayer(Layer::make());
    for (int i = 0; i < 40; ++i) {
        auto seg = Layer::make();
        // Bands along the top and bottom edges, bars down the gaps between the tiles.
        if (i < 24) seg->setFrame(CGRect((i % 12) * 134, i < 12 ? 0 : 870, 130, i < 12 ? 40 : 30));
        else seg->setFrame(CGRect(((i - 24) % 4) * 530, 40 + ((i - 24) / 4) * 210, 12, 206));
        seg->backgroundColor = tone(i);
        container->addSublayer(seg);
    }
    container->setMask(cutouts);
    root->addSublayer(container);
    return root;
}

void BM_MaskedRails(benchmark::State& state) {
    const bool part = state.range(0) == 1;
    auto clipped = buildRails(false), pictured = buildRails(true);
    // A part where the top band meets a hole's rounded corner, as an accent's fade repaints it.
    const CGRect repaint(520, 24, 48, 32);
    Bitmap bmp = part ? Bitmap(int(repaint.width()), int(repaint.height())) : Bitmap(int(kRailsScreen.width), int(kRailsScreen.height));
    auto frame = [&](Layer& tree) {
        return threadSecondsOf([&] {
            if (!part) {
                renderLayerTreeInto(bmp, tree, RunLoop::main().now(), 1);
                return;
            }
            bmp.fill(Color::clear());
            GraphicsContext ctx(bmp, 1);
            ctx.translateBy(-repaint.minX(), -repaint.minY());
            drawLayerTree(ctx, tree, RunLoop::main().now());
        });
    };
    frame(*clipped);
    frame(*pictured);
    const int rounds = 21, framesPerRound = part ? 400 : 6;
    std::vector<double> ratios, clipFrames, pictureFrames;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            double a = 0, b = 0;
            for (int f = 0; f < framesPerRound; ++f) {
                const bool clipFirst = (round + f) % 2 == 0;
                double x = frame(clipFirst ? *clipped : *pictured), y = frame(clipFirst ? *pictured : *clipped);
                if (!clipFirst) std::swap(x, y);
                a += x;
                b += y;
            }
            ratios.push_back(a / b);
            clipFrames.push_back(a / framesPerRound);
            pictureFrames.push_back(b / framesPerRound);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["clip_us"] = median(clipFrames) * 1e6;
    state.counters["picture_us"] = median(pictureFrames) * 1e6;
    state.counters["clip_vs_picture"] = median(ratios);
}
BENCHMARK(BM_MaskedRails)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        for (const char* scale : {"1", "2"}) {
            const std::string name = std::string("BM_TreeVsBareCairo/") + scale + "/iterations:1";
            r.counter(std::string("layer tree / bare cairo+pango at ") + scale + "x (median)", name, "tree_vs_bare");
            r.counter("  lowest round", name, "tree_vs_bare_min");
            r.counter("  highest round", name, "tree_vs_bare_max");
        }
        for (const char* shown : {"0", "1"}) {
            const std::string name = std::string("BM_MaskedRails/") + shown + "/iterations:1";
            r.counter(std::string("rails, mask as a clip / as a picture, ") + (shown[0] == '0' ? "whole" : "a part"), name,
                      "clip_vs_picture");
        }
    });
}
