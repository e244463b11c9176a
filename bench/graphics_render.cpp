// Rendering a desk-sized layer tree: 2,000 layers over 3000 × 1600 points (rounded boxes, shape
// paths, gradients, borders and text, as the chrome has them), at 1× and 2×. Each benchmark also
// reports `vs_immediate`: its time over that of filling the same 2,000 rounded rectangles straight
// into a cairo context, the floor any retained tree pays on top of. The target bitmap is reused
// between frames; `BM_RenderFreshBitmap` shows the cost of a new one each time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"

using namespace vorn;

namespace {

constexpr int kLayers = 2000;
constexpr Size kDesk{3000, 1600};

Rect cell(int i) {
    // A 50 × 40 grid of 60 × 40-point cells.
    int col = i % 50, row = (i / 50) % 40;
    return Rect(col * 60 + 4, row * 40 + 4, 52, 32);
}

Color tone(int i) { return Color::hsb((i % 37) / 37.0, 0.6, 0.9); }

std::shared_ptr<Layer> buildTree() {
    auto root = Layer::make();
    root->setFrame(Rect(0, 0, kDesk.width, kDesk.height));
    root->backgroundColor = Color::black();
    int made = 1;
    for (int i = 0; made < kLayers; ++i, ++made) {
        Rect r = cell(i);
        switch (i % 5) {
        case 0:
        case 1: {
            auto l = Layer::make();
            l->setFrame(r);
            l->backgroundColor = tone(i);
            l->cornerRadius = 8;
            if (i % 10 == 0) {
                l->borderWidth = 2;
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
            t->setFrame(r.insetBy(2, 8));
            t->attributedString = AttributedString("R." + std::to_string(i), {Font::system(12), tone(i), 0.96});
            t->alignmentMode = TextAlignment::right;
            root->addSublayer(t);
            break;
        }
        }
    }
    return root;
}

double immediateSeconds(Bitmap& bmp, double scale) {
    auto start = std::chrono::steady_clock::now();
    GraphicsContext ctx(bmp, scale);
    ctx.setFillColor(Color::black());
    ctx.fill(Rect(0, 0, kDesk.width, kDesk.height));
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


}  // namespace
