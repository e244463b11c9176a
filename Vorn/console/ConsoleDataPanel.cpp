// The data panel: rows of cells, a three-digit code and a trail lamp per row in the free stretch of
// the rail, changing on a 1 s beat. The pattern follows the row, the column and the beat through a
// fixed hash, so consoles with the same rectangle show the same picture at the same beat.
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/DataNoise.h"

namespace vorn {

namespace {
// Seconds between two beats; startDataBeat passes it to the run loop, and each beat raises the
// tick by one.
constexpr double kBeat = 1.0;
// The text colour at 55 % opacity, passed through the skin's ink in the dash family. It is read
// from the palette at each call, not stored.
Color codeColour() {
    Color c = toColor(Theme::palette().text).withAlpha(0.55);
    return Theme::palette().family == ThemeFamily::dash ? DASHSkin::ink(c) : c;
}
}  // namespace

// A rectangle under 60 high or 100 wide hides the panel, stops its beat and forgets the old
// rectangle, so the next one that is large enough is laid out from scratch.
void ConsoleWindow::layoutDataPanel(const CGRect& rect) {
    RunLoop& loop = RunLoop::main();
    if (rect.height() < 60 || rect.width() < 100) {
        s.dataPanel->hidden = true;
        s.dataPanelRect = CGRect();
        if (s.dataTimer) loop.cancel(s.dataTimer);
        s.dataTimer = 0;
        return;
    }
    s.dataPanel->hidden = false;
    // The same rectangle keeps its layers and its running beat. retheme empties dataPanelRect to
    // get past this line and force new layers.
    if (rect == s.dataPanelRect) return;
    s.dataPanelRect = rect;
    Transaction::Scope quiet(true);
    s.dataPanel->removeAllSublayers();
    // These lists point at the layers just removed, so they are emptied together with the panel;
    // otherwise paintDataPanel would go on tinting layers that no longer show.
    s.dataCells.clear();
    s.dataCodes.clear();
    s.dataTrail.clear();
    s.dataPanel->setFrame(rect);
    s.dataPanel->masksToBounds = true;
    s.dataPanel->contentsScale = scale_;
    if (!s.dataPanel->superlayer()) canvasLayer().addSublayer(s.dataPanel);

    auto grid = DataNoise::grid(rect.width(), rect.height());
    if (grid.rows < 1 || grid.columns < 1) {
        s.dataPanel->hidden = true;
        return;
    }
    Layer* panel = s.dataPanel.get();
    for (int r = 0; r < grid.rows; ++r) {
        // Rows are 15 apart and blocks 11 high: row 2 spans y 32 to 43, and row 3 starts at 47.
        double y = 15.0 * r + 2;
        int64_t h = DataNoise::seed(r);
        // The seed picks both lamp colours: a seed of 13 gives accent 1 (13 % 4) here and accent 3
        // (13 / 4 = 3) in the next lamp.
        block(CGRect(2, y, 6, 11), toColor(Theme::accent(int(h % 4))).withAlpha(0.8), 2, panel, false);
        block(CGRect(10, y, 6, 11), toColor(Theme::accent(int((h / 4) % 4))).withAlpha(0.5), 2, panel, false);
        auto code = TextLayer::make();
        code->attributedString = AttributedString("000", TextAttributes{Theme::display(9), codeColour(), 1.08});
        code->isWrapped = false;
        code->alignmentMode = TextAlignment::left;
        code->truncationMode = TextTruncation::end;
        code->contentsScale = scale_;
        code->setFrame(CGRect(20, y - 1, 30, 13));
        panel->addSublayer(code);
        // The seed is kept beside its layer because paintDataPanel derives the code from seed and
        // tick; the zeros only hold the place until then.
        s.dataCodes.emplace_back(code, h);
        s.dataTrail.emplace_back(block(CGRect(52, y, 6, 11), Color::clear(), 2, panel, false), r);
        // Cells start at x 62 and repeat every 38 with a width of 34, so column 2 spans 138 to
        // 172. Gaps in the pattern get no layer, and the stored row and column let the paint work
        // out each tone.
        for (int c = 0; c < grid.columns; ++c)
            if (DataNoise::hasCell(r, c))
                s.dataCells.push_back({block(CGRect(62 + 38.0 * c, y, 34, 11), Color::clear(), 2, panel, false), r, c});
    }
    paintDataPanel();
    startDataBeat();
}

// Cancels the running beat before starting another, so layout and the return to the screen can
// both call it without two beats advancing the tick.
void ConsoleWindow::startDataBeat() {
    RunLoop& loop = RunLoop::main();
    if (s.dataTimer) loop.cancel(s.dataTimer);
    s.dataTimer = 0;
    // No beat for a panel not laid out, under Reduce Motion, or while the console is off screen.
    if (s.dataPanelRect.isEmpty() || s.dataPanel->hidden || s.offScreen || MotionPreference::reduceMotion()) return;
    std::weak_ptr<ConsoleWindow*> weak = alive_;
    s.dataTimer = loop.everyAligned(kBeat, [weak] {
        auto self = weak.lock();
        if (!self) return;
        ++(*self)->s.dataTick;
        (*self)->paintDataPanel();
    });
}

// Recolours the layers that layoutDataPanel made and creates none. An alert changes the base
// colour and is also passed to the noise functions, so it can alter the pattern as well.
void ConsoleWindow::paintDataPanel() {
    Transaction::Scope quiet(true);
    bool alert = Theme::alertActive;
    Color base = alert ? toColor(Theme::palette().alert) : toColor(Theme::accent(3));
    Color dim = base.withAlpha(0.22), mid = base.withAlpha(0.45), bright = base.withAlpha(0.85);
    int64_t t = s.dataTick;
    for (auto& cell : s.dataCells) {
        auto tone = DataNoise::cellTone(cell.row, cell.column, t, alert);
        LayerChanges::tint(*cell.layer, tone == DataNoise::Tone::bright ? bright : tone == DataNoise::Tone::mid ? mid : dim);
    }
    for (auto& [lamp, row] : s.dataTrail) LayerChanges::tint(*lamp, DataNoise::trailBright(row, t, alert) ? bright : dim);
    for (auto& [layer, seed] : s.dataCodes) {
        std::string code = DataNoise::code(seed, t);
        std::string now = layer->displayedText().string();
        // A code that has not changed keeps its text, which saves setting it again on every beat.
        if (code == now) continue;
        layer->attributedString = AttributedString(code, TextAttributes{Theme::display(9), codeColour(), 1.0});
    }
}

}  // namespace vorn
