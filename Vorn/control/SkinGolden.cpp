/*
 * Draws sample views in each palette of two lists and saves them as PNG files. render() switches
 * the global theme to one palette at a time and calls renderPalette, which builds new views with
 * fixed texts, so that differences between pictures come from the drawing and not the content. The
 * frame draws itself into a bitmap, while the strip and the kit are rendered from their layer
 * trees. Each outcome goes into one Writes, from which the warning and the answer are made, so a
 * failed file does not stop the rest. The theme is shared state and must be set before a view is
 * built.
 */
#include "Vorn/control/SkinGolden.h"

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/MediaTime.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/documents/ChromeStrip.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/theme/KitSampleLayout.h"

namespace vorn::SkinGolden {

namespace {
// Pixels per point: the 640 by 300 frame becomes a picture of 1280 by 600.
constexpr double kScale = 2;

// Each layer followed by all of its descendants, depth first.
std::vector<Layer*> allLayers(const std::vector<std::shared_ptr<Layer>>& layers) {
    // The pointers do not own their layers; use them only while the tree stays as it is.
    std::vector<Layer*> out;
    for (const auto& layer : layers) {
        out.push_back(layer.get());
        auto below = allLayers(layer->sublayers());
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// Files written and files that could not be, with the first reason.
struct Writes {
    int written = 0;
    std::vector<std::string> unwritten;
    std::string firstError;

    // Keeps each failed path but only the first reason. If two files fail, unwritten has two
    // entries and the warning quotes the first error.
    void record(const std::string& path, const Result<void, std::string>& outcome) {
        if (outcome) {
            ++written;
            return;
        }
        unwritten.push_back(path);
        if (firstError.empty()) firstError = outcome.error();
    }
};

// For views made of layers. Text layers carry their own contentsScale, so it is set throughout the
// tree before rendering; otherwise text could be rasterised at another scale than the picture's.
Result<void, std::string> writeLayers(View& view, const std::string& path) {
    CGRect bounds = view.bounds();
    for (Layer* layer : allLayers({view.layer()}))
        if (auto* text = dynamic_cast<TextLayer*>(layer)) text->contentsScale = kScale;
    Bitmap bitmap = renderLayerTree(*view.layer(), currentMediaTime(), bounds.size, kScale);
    if (!bitmap.isValid()) return unexpected(std::string("no bitmap"));
    return bitmap.writePNG(path);
}

// The tile frame in its light form, as the agent tile shows it, drawn into a context whose user
// space is the frame's bounds.
Result<void, std::string> writeFrame(TermFrameView& frame, const std::string& path) {
    const CGRect bounds = frame.bounds();
    Bitmap bitmap(static_cast<int>(bounds.width() * kScale), static_cast<int>(bounds.height() * kScale));
    if (!bitmap.isValid()) return unexpected(std::string("no bitmap"));
    {
        // The inner block ends the context before the bitmap is written out, so drawing is over by
        // then.
        GraphicsContext context(bitmap, kScale);
        frame.draw(context, bounds);
    }
    return bitmap.writePNG(path);
}

// The palette goes in first because the views take their colours from the theme;
// KitSample::build() reads it directly. The palette's name becomes part of each file name, so two
// palettes with the same name would overwrite each other's pictures.
void renderPalette(const Palette& palette, const std::string& dir, Writes& writes) {
    Theme::setPalette(palette);

    auto frame = std::make_shared<TermFrameView>(CGRect(0, 0, 640, 300));
    frame->setLight(true);
    frame->setTitle("FIXTURE");
    frame->setCrew("FIXTURE");
    frame->setState("working");
    frame->setRam("RAM 512 MB");
    frame->setCtx("CTX 120K");
    frame->setCtxFraction(0.42);
    frame->setCommand("fixture");
    std::string framePath = dir + "/" + palette.name + "--frame.png";
    writes.record(framePath, writeFrame(*frame, framePath));

    ChromeStrip strip(CGRect(0, 0, 640, 28));
    strip.kindPill->setText("MARKDOWN");
    strip.sizePill->setText("3 KB");
    strip.setDocument("FIXTURE.MD", "~/fixture/docs/FIXTURE.md");
    std::string stripPath = dir + "/" + palette.name + "--strip.png";
    writes.record(stripPath, writeLayers(strip, stripPath));

    KitSample kit(CGRect(0, 0, 480, 300));
    kit.build();
    std::string kitPath = dir + "/" + palette.name + "--kit.png";
    writes.record(kitPath, writeLayers(kit, kitPath));
}
}  // namespace

nlohmann::json render(const std::string& dir) {
    // A folder that cannot be made shows up as unwritten renders below.
    Paths::makeDirectories(dir);
    // A copy of the name, since the loop below changes the current palette.
    const std::string remembered = Theme::palette().name;

    Writes writes;
    for (const auto* list : {&Palette::all(), &Palette::dash()})
        for (const auto& palette : *list) renderPalette(palette, dir, writes);

    for (const auto& palette : Palette::all()) {
        if (palette.name == remembered) {
            Theme::setPalette(palette);
            break;
        }
    }

    // One warning for the whole run, however many files failed.
    if (!writes.unwritten.empty())
        Log::warn("skin golden: " + std::to_string(writes.unwritten.size()) + " file(s) not written into " + dir +
                  ": " + writes.firstError);
    nlohmann::json names = nlohmann::json::array();
    for (const auto& palette : Palette::all()) names.push_back(palette.name);
    // Three files are tried per palette, so "files" and the length of "unwritten" add up to three
    // times the palettes drawn: with ten palettes and two failures, 28 and 2.
    return {{"dir", dir}, {"files", writes.written}, {"palettes", names}, {"unwritten", writes.unwritten}};
}

// Reads the palette and skin once, at the time of the call, so a later change of theme shows only
// after another build. Old sublayers are removed first, or the new kit would be stacked on top of
// them.
void KitSample::build() {
    const auto& palette = Theme::palette();
    Skin& skin = Skin::current();
    layer()->removeAllSublayers();
    layer()->backgroundColor = toColor(palette.ground);
    const double height = bounds().height();
    // Used for the rail rows other than ALPHA and BETA and for the upper small elbow. It follows
    // the alert state as well as the palette.
    const Color band = toColor(Theme::alertActive ? palette.alert : palette.band);

    addShape(skin.elbowPath(0, 0, 84, 240, 14, 60), toColor(Theme::accent(3)));

    // The rows, the fill and the foot elbow follow the view's height. The other pieces sit at
    // fixed points meant for 480 by 300: the ring at 380, 200 with radius 28 spans 352 to 408
    // across and 172 to 228 down.
    auto kit = KitSampleLayout::layout(height);
    for (const auto& row : kit.rows) {
        Color colour = row.name == "ALPHA" ? toColor(Theme::accent(1))
                       : row.name == "BETA" ? toColor(palette.primary)
                                            : band;
        Tone tone{colour, std::nullopt};
        CGRect block = toCGRect(row.block);
        skin.railBox(*this, block, tone, "R." + row.name);
        skin.railLegend(*this, row.name, block, tone, false);
        squares.push_back(block);
    }
    skin.railBox(*this, toCGRect(kit.fill), Tone{toColor(Theme::accent(1)), std::nullopt}, "R.fill");

    addShape(skin.elbowBottomPath(0, kit.footY, 84, 240, 14, 48), toColor(Theme::accent(3)));

    skin.pill(*this, "PILL", CGRect(120, 90, 90, 22), toColor(Theme::accent(3)), false);
    skin.pill(*this, "LIT", CGRect(220, 90, 90, 22), toColor(palette.primary), true);

    addShape(skin.elbowPath(120, 130, 60, 200, 12, 40), band);
    addShape(skin.elbowBottomPath(120, 190, 60, 200, 12, 40), toColor(Theme::accent(1)));

    auto swatch = Layer::make();
    swatch->setFrame(CGRect(340, 90, 60, 30));
    // A fixed colour, not one from the palette, so the swatch is the same in each picture.
    swatch->backgroundColor = Color::rgb255(255, 176, 0);
    swatch->cornerRadius = 6;
    layer()->addSublayer(swatch);

    // The gauge's fraction and its label are given separately; change 0.42 and "42%" together.
    ring({380, 200}, 28, 0.42, toColor(palette.primary), "CTX", "42%");
    text("SAMPLE TEXT", CGRect(120, 240, 300, 20), 14, toColor(Theme::accent(3)), TextAlignment::left, false, false);
}

}  // namespace vorn::SkinGolden
