// The rail column: the nine-cell workspace strip, one row per window of the current workspace
// (tiled first, then a FLOATING group), the elbow pair or compact count block under the rows, and
// the share of the rest of the column between nav pads, data panel and ambient panel. Also the drag
// feedback the window manager drives.
#include <cmath>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleRail.h"
#include "Vorn/console/ConsoleAmbient.h"
#include "Vorn/console/ConsoleCassette.h"
#include "Vorn/console/ConsoleExport.h"
#include "Vorn/console/ConsoleNav.h"
#include "Vorn/console/ConsoleSeam.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/RailRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// Paints the rail from two inputs, the window list and the workspace state, and skips the work
// when neither the input nor the look has changed. setWindows lays the rows from the top down,
// moving a running y, then the seam block, and shares what is left between nav, ambient and data
// panels. setWorkspaces paints the strip by itself. Drag feedback is kept in s and is not among
// the compared inputs, so setDragTarget goes through relayoutRail, which marks both parts stale
// and replays the last inputs. The painted rects in s serve hit testing.
constexpr double kBreathePeriod = 5.2;

bool dashFamily() { return Theme::palette().family == ThemeFamily::dash; }
Color pal(const SRGBColour& c) { return toColor(c); }
Color bandTone() {
    const Palette& p = Theme::palette();
    return toColor(Theme::alertActive ? p.alert : p.band);
}
}  // namespace

void ConsoleRail::setWindows(const std::vector<WindowItem>& items) {
    const bool still = MotionPreference::reduceMotion();
    // Equal items are not enough to skip: the spectrum, cassette and reduced-motion settings also
    // shape the rows, so the values last painted with are compared too. Clearing s.rowsCurrent
    // forces a rebuild.
    if (s.rowsCurrent && s.rowsSpectrum == ConsoleWindow::spectrumOn && s.rowsCassette == Theme::cassette && s.rowsStill == still &&
        items == s.lastItems)
        return;
    // relayoutRail passes s.lastItems itself, so items may be this very vector. Assigning it to
    // itself is harmless, but clearing s.lastItems first would empty the input.
    s.lastItems = items;
    s.rowsCurrent = true;
    s.rowsSpectrum = ConsoleWindow::spectrumOn;
    s.rowsCassette = Theme::cassette;
    s.rowsStill = still;
    Transaction::begin();
    // Layers are replaced wholesale, so implicit animations are turned off to stop the old and new
    // rows from fading across each other. This transaction is closed by hand, so each way out
    // below must commit.
    Transaction::setDisableActions(true);
    for (auto& l : s.listLayers) l->removeFromSuperlayer();
    s.listLayers.clear();
    // Hit rects go with the layers they describe; paintRow fills them again as it places rows.
    s.rowHits.clear();
    s.pinHits.clear();
    // The cassette look paints its own rows and skips the seam and the column sharing below.
    if (Theme::cassette) {
        console_.cassette().cassetteRows(items);
        Transaction::commit();
        console_.railExport().writeRailJSON();
        return;
    }
    const Geometry& g = s.g;
    const Palette& p = Theme::palette();
    double R = Theme::sideRailWidth;
    double y = g.top + Theme::barHeight + 82;
    double limit = g.bottom - 66;
    double w = R - 4;

    size_t tiledCount = 0;
    int index = 0;
    for (const auto& item : items)
        if (!item.floating) {
            // Counts each tiled window, even one paintRow has no room for, so the seam block shows
            // the true number rather than the number of visible rows.
            ++tiledCount;
            paintRow(item, index++, y, limit);
        }
    bool anyFloating = std::any_of(items.begin(), items.end(), [](const WindowItem& i) { return i.floating; });
    // The heading is drawn only if 64 points remain, so that it does not stand alone at the
    // bottom: with a limit of 700 it needs y at 636 or less.
    if (anyFloating && y + 18 + 46 <= limit) {
        s.listLayers.push_back(label("FLOATING", 10, pal(p.text.withAlpha(0.35)), TextAlign::right,
                                     CGRect(g.left, y + 4, w - 12, 14), nullptr, true, false));
        y += 20;
        for (const auto& item : items)
            if (item.floating) paintRow(item, 0, y, limit);
    }

    // The elbow pair (count and section) or a compact count block.
    s.seamIsElbowPair = false;
    // The gap and colours of the previous layout must not survive into one without an elbow pair;
    // only that case sets them again.
    s.seamGapRange.reset();
    s.seamColours.reset();
    Color upper = toColor(Theme::accent(0)).blendedOr(0.25, bandTone());
    Color lower = toColor(Theme::accent(3));
    switch (RailRules::seamBlock(y, limit, ConsoleWindow::spectrumOn)) {
        case RailRules::SeamBlock::elbowPair: {
            // The gap has to hold the spectrum bars when they are on. With y = 300 and the
            // spectrum on, the upper bar covers 304 to 330, the lower one 356 to 382, and y moves
            // on to 388.
            double gap = ConsoleWindow::spectrumOn ? 26 : 7;
            s.seamIsElbowPair = true;
            double ya = y + 4, yb = ya + 26 + gap, x0 = g.left;
            s.listLayers.push_back(fill(Path::rect(CGRect(x0, ya, R, 26)), upper, false, x0 + R));
            s.listLayers.push_back(fill(Path::rect(CGRect(x0, yb, R, 26)), lower, false, x0 + R));
            s.listLayers.push_back(label(RailRules::activeCount(tiledCount), 10, pal(p.ground), TextAlign::right,
                                         CGRect(x0 + 4, ya + 6.5, R - 12, 13), nullptr, true, false));
            s.listLayers.push_back(label(RailRules::sectionLabel(limit, yb), 10, pal(p.ground), TextAlign::right,
                                         CGRect(x0 + 4, yb + 6.5, R - 12, 13), nullptr, true, false));
            // The old bars left the canvas with the list layers, so their handles go too, even
            // when no new bars follow.
            s.seamBars.clear();
            if (ConsoleWindow::spectrumOn) {
                // Sixteen bars share the width less 4 points at each side: a rail of 200 gives a
                // pitch of 12 and bars 10 wide. Each run of four takes one accent.
                double t = (R - 8) / 16;
                for (int i = 0; i < 16; ++i) {
                    auto bar = block(CGRect(x0 + 4 + t * i, yb - 2, std::max(t - 2, 2.0), 2), toColor(Theme::accent(i / 4)),
                                     1, nullptr, false);
                    s.listLayers.push_back(bar);
                    // Each bar is in two lists: listLayers for its removal on the next rebuild,
                    // seamBars for the code that moves it.
                    s.seamBars.push_back(bar);
                }
                s.spectrumFlat = false;
                // The resting bars sit directly on the lower block. Their greatest height is 22
                // for the 26-point gap, which keeps them clear of the upper block.
                s.seamBarBase = yb - 2;
                s.seamBarMax = gap - 4;
                console_.seam().startSpectrum();
            } else {
                console_.seam().stopSpectrum();
            }
            s.seamGapRange = std::make_pair(ya + 26, yb);
            s.seamColours = std::make_pair(upper, lower);
            y = yb + 32;
            break;
        }
        case RailRules::SeamBlock::compact: {
            auto pill = block(CGRect(g.left, y + 4, w - 2, 20), upper, 3, nullptr, false);
            // Set after block() because the DASH family would cap the radius at 3. Half of the
            // 20-point height gives a fully round right end, while the left corners stay square
            // against the edge.
            pill->cornerRadius = 10;
            pill->maskedCorners = maxXMinYCorner | maxXMaxYCorner;
            // The caption is a child of the pill, so its rect is in the pill's coordinates and it
            // disappears with it, without an entry in listLayers.
            label(RailRules::activeCount(tiledCount), 10, pal(p.ground), TextAlign::right, CGRect(6, 4, w - 2 - 16, 13),
                  pill.get(), true, false);
            s.listLayers.push_back(pill);
            s.listLayers.push_back(block(CGRect(g.left, y + 28, w - 14, 6), lower, 3, nullptr, false));
            y += 40;
            break;
        }
        case RailRules::SeamBlock::none: break;
    }
    // Without the pair the bars went with the list layers: the tick has nothing left to move.
    if (!s.seamIsElbowPair) console_.seam().stopSpectrum();
    console_.seam().updateSeamNotch();
    Transaction::commit();
    console_.railExport().writeRailJSON();

    // The rest of the column.
    auto column = RailRules::shareColumn(y, limit, g.left, w, s.seamIsElbowPair);
    // The nav pads are the part that may get no room. Their old layers and hit rects must then be
    // removed here, or pads from an earlier layout would stay visible and clickable.
    if (column.nav) {
        console_.nav().layoutNav(toCGRect(*column.nav));
    } else {
        for (auto& l : s.navLayers) l->removeFromSuperlayer();
        s.navLayers.clear();
        s.navRects.clear();
    }
    console_.ambient().layoutAmbient(toCGRect(column.ambient));
    console_.layoutDataPanel(toCGRect(column.data));
}

void ConsoleRail::paintRow(const WindowItem& item, int index, double& y, double limit) {
    // A row that does not fit leaves no layer and no hit rect, and y stays put, so the rows after
    // it are dropped as well. One that ends exactly at the limit is still painted.
    if (y + RailRules::rowHeight > limit) return;
    const Geometry& g = s.g;
    const Palette& p = Theme::palette();
    double w = Theme::sideRailWidth - 4, h = RailRules::rowHeight;
    // With no drag under way the optional is empty and equals no id, so no row counts as the
    // target.
    bool target = s.dragTargetRow == item.id;
    bool armed = s.tradeArmed == item.id;

    // The first match wins: drop target, then armed for a trade, then focused, then the plain
    // panel.
    Color plateColour = target            ? pal(p.primary.withAlpha(0.3))
                        : armed           ? toColor(Theme::accent(3).withAlpha(0.28))
                        : item.focused    ? pal(p.primary.withAlpha(0.18))
                                          : pal(p.panel);
    auto plate = block(CGRect(g.left, y, w, h), plateColour, 0, nullptr, false);
    // The border ranks differently from the fill. An armed row keeps its border and shows being
    // the target through the primary colour; attention appears only when neither applies.
    if (armed) {
        plate->borderWidth = 2;
        plate->borderColor = target ? pal(p.primary) : bandTone();
    } else if (target) {
        plate->borderWidth = 2;
        plate->borderColor = pal(p.primary);
    } else if (item.attention) {
        plate->borderWidth = 2;
        plate->borderColor = attentionColour();
    }
    block(CGRect(w - 6, 0, 6, h), item.focused ? item.accent : item.accent.withAlpha(item.floating ? 0.3 : 0.55), 0,
          plate.get(), false);

    if (auto mask = appIcon(item.bundleID)) {
        // The icon is 1.7 times the row height and centred, so it overhangs: a 40-point row gets a
        // 68-point icon starting at -14. Clipping the plate cuts off the excess.
        plate->masksToBounds = true;
        double side = 1.7 * h;
        auto icon = Layer::make();
        icon->setFrame(CGRect(0, (h - side) / 2, side, side));
        // The accent shows through the cached glyph mask, so one mask serves any accent. Being
        // added before the lamp and the labels, the icon stays beneath them.
        icon->backgroundColor = item.accent;
        icon->opacity = item.focused ? 0.34 : 0.2;
        auto maskLayer = Layer::make();
        maskLayer->setFrame(CGRect(0, 0, side, side));
        maskLayer->contents = *mask;
        maskLayer->contentsGravity = ContentsGravity::resizeAspect;
        icon->setMask(maskLayer);
        plate->addSublayer(icon);
    }

    auto lamp = block(CGRect(9, 18, 10, 10), item.floating ? Color::clear() : item.accent, 5, plate.get(), false);
    if (dashFamily()) lamp->cornerRadius = std::min(lamp->cornerRadius, 3.0);
    lamp->borderWidth = 1.5;
    lamp->borderColor = item.accent.withAlpha(item.floating ? 0.7 : 1.0);

    // Tiled rows keep 20 points free for the pin. Tag and name then both end at w - 34, clear of
    // the diamond that starts at w - 22; floating rows let them run to w - 14.
    double reserve = item.floating ? 0 : 20;
    RailRules::RowFlags flags{item.floating, item.exempt, item.away, armed};
    Color tagColour = armed ? bandTone() : pal(p.text.withAlpha(item.focused ? 0.7 : 0.35));
    label(RailRules::rowTag(flags, index), 10, tagColour, TextAlign::right, CGRect(6, 6, w - 20 - reserve, 12), plate.get(),
          true, false);
    Color nameColour = item.focused ? pal(p.text) : pal(p.text.withAlpha(item.floating ? 0.45 : 0.62));
    label(item.name, RailRules::nameSize(item.name), nameColour, TextAlign::right, CGRect(24, 20, w - 38 - reserve, 22),
          plate.get(), true, false);

    if (!item.floating) {
        // The diamond is centred on (w - 17.5, 23) and reaches 4.5 points each way. The 9 by 9 hit
        // rect below is the same box moved to canvas coordinates, so the two must change together.
        Path diamond;
        diamond.moveTo({w - 17.5, 18.5});
        diamond.lineTo({w - 13, 23});
        diamond.lineTo({w - 17.5, 27.5});
        diamond.lineTo({w - 22, 23});
        diamond.closeSubpath();
        auto pin = ShapeLayer::make();
        pin->path = diamond;
        pin->lineWidth = 1.5;
        pin->fillColor = item.pinned ? pal(p.primary) : Color::clear();
        pin->strokeColor = item.pinned ? pal(p.primary) : pal(p.text.withAlpha(0.28));
        pin->contentsScale = scale_;
        plate->addSublayer(pin);
        s.pinHits.emplace_back(CGRect(g.left + w - 22, y + 18.5, 9, 9), item);
    }
    s.listLayers.push_back(plate);
    // This rect spans the whole row, pin included, so a point on the diamond lies in both hit
    // lists.
    s.rowHits.emplace_back(CGRect(g.left, y, w, h), item);
    y += RailRules::rowStep;
}

void ConsoleRail::setWorkspaces(int current, const std::set<int>& occupied, const std::set<int>& attention) {
    // The drag target is not compared here. A change to it reaches the strip because relayoutRail
    // clears s.stripCurrent first.
    if (s.stripCurrent && s.stripCassette == Theme::cassette && current == s.lastCurrent && occupied == s.lastOccupied &&
        attention == s.lastAttention)
        return;
    s.lastCurrent = current;
    s.lastOccupied = occupied;
    s.lastAttention = attention;
    s.stripCurrent = true;
    s.stripCassette = Theme::cassette;
    // A scope object rather than begin and commit, so the cassette return below also ends the
    // transaction.
    Transaction::Scope quiet(true);
    for (auto& l : s.stripLayers) l->removeFromSuperlayer();
    s.stripLayers.clear();
    if (Theme::cassette) return console_.cassette().cassetteStrip(current, occupied, attention);
    const Palette& p = Theme::palette();
    bool dash = dashFamily();
    CGRect strip = s.stripRect;
    // Nine equal cells with a point of margin on each side: a strip of 180 gives a pitch of 20 and
    // cells 18 wide.
    double c = strip.width() / 9;
    // Read once, so all cells of this pass work out their start from the same instant.
    double now = currentMediaTime();
    for (int i = 0; i < 9; ++i) {
        bool isOccupied = occupied.contains(i), isCurrent = i == current, asks = attention.contains(i);
        // A hidden workspace whose window asks for the user takes the attention colour, so it is seen
        // from any workspace; the shown one keeps its own fill and is ringed in it.
        Color fillColour = isCurrent    ? (dash ? DASHSkin::buttonYellow() : pal(p.primary))
                           : asks       ? attentionColour()
                           : isOccupied ? (dash ? DASHSkin::buttonOrange() : occupiedFill())
                                        : (dash ? Color::rgb255(17, 17, 19) : pal(p.panel.withAlpha(0.45)));
        // The drop target overrides the ranking above, whatever state the workspace is in.
        if (s.dragTargetCell == i) fillColour = pal(p.primary);
        auto cell = Layer::make();
        cell->setFrame(CGRect(strip.minX() + c * i + 1, strip.minY(), c - 2, strip.height() - 6));
        cell->cornerRadius = 2;
        cell->contentsScale = scale_;
        cell->backgroundColor = fillColour;
        canvasLayer().addSublayer(cell);
        s.stripLayers.push_back(cell);
        // The current cell stays steady, so the breathing marks other workspaces that hold
        // windows.
        if (isOccupied && !isCurrent) {
            auto bar = Layer::make();
            bar->setFrame(CGRect(3, 0, c - 2 - 6, 2));
            bar->backgroundColor = pal(p.primary.withAlpha(0.8));
            cell->addSublayer(bar);
            auto breathe = BasicAnimation::make("backgroundColor");
            breathe->fromValue = fillColour.withAlpha(0.7);
            breathe->toValue = fillColour;
            // One way takes half the period and autoreverses adds the way back, which makes the
            // full 5.2 s cycle that the start time below is aligned to.
            breathe->duration = kBreathePeriod / 2;
            breathe->autoreverses = true;
            breathe->repeatCount = INFINITY;
            breathe->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
            // On the 5.2 s grid of media time, so every breathing cell on every display is in step.
            breathe->beginTime = now - std::fmod(now, kBreathePeriod);
            cell->addAnimation(breathe, "occupied-breathe");
        }
        // While a cell is the drop target, its text-coloured border takes precedence over the
        // attention ring.
        if (s.dragTargetCell == i) {
            cell->borderWidth = 2;
            cell->borderColor = pal(p.text);
        } else if (asks && isCurrent) {
            cell->borderWidth = 2;
            cell->borderColor = attentionColour();
        }
        Color numberColour;
        if (isCurrent || isOccupied) {
            // A breathing cell fades to 0.7 alpha, letting about a third of what lies behind show
            // through. The ink is therefore chosen against the fill mixed with 0.3 of panel
            // colour, not against the pure fill.
            Color backdrop = isOccupied && !isCurrent ? fillColour.blendedOr(0.3, pal(p.panel)) : fillColour;
            numberColour = (dash ? pal(p.ground) : toColor(Theme::ink(toSRGB(backdrop)))).withAlpha(0.92);
        } else {
            numberColour = dash ? DASHSkin::ink(DASHSkin::amber().withAlpha(0.25)) : pal(p.text.withAlpha(0.25));
        }
        auto number = TextLayer::make();
        number->isWrapped = false;
        // Workspaces are numbered from 0 in the code and from 1 on screen.
        number->string = std::to_string(i + 1);
        number->font = Theme::display(11);
        number->fontSize = 11;
        number->foregroundColor = numberColour;
        number->alignmentMode = TextAlignment::center;
        number->truncationMode = TextTruncation::end;
        number->contentsScale = scale_;
        number->setFrame(CGRect(0, 3, c - 2, 14));
        cell->addSublayer(number);
    }
}

void ConsoleRail::setDropHint(const std::optional<std::string>& hint) {
    if (hint == s.dropHint) return;
    s.dropHint = hint;
    Transaction::Scope quiet(true);
    // Clearing the hint brings back the last app name, or a dash if there is none. The hint is
    // stored even when the text layer does not exist.
    if (s.appText) s.appText->string = UnicodeText::upper(hint ? *hint : s.lastApp.value_or("\u2014"));
}

void ConsoleRail::setDragTarget(std::optional<uint32_t> row, std::optional<int> cell) {
    // Repeated calls with the same target during a drag stop here, which spares a rebuild of the
    // whole rail for each movement.
    if (row == s.dragTargetRow && cell == s.dragTargetCell) return;
    s.dragTargetRow = row;
    s.dragTargetCell = cell;
    relayoutRail();
}

void ConsoleRail::relayoutRail() {
    // Both flags must drop first, or the calls below would see unchanged inputs and return without
    // painting. They receive the stored values by reference, so neither method may reset those
    // before reading its arguments.
    s.rowsCurrent = s.stripCurrent = false;
    setWindows(s.lastItems);
    setWorkspaces(s.lastCurrent, s.lastOccupied, s.lastAttention);
}

std::vector<std::pair<CGRect, uint32_t>> ConsoleRail::dragRows() const {
    std::vector<std::pair<CGRect, uint32_t>> out;
    // Lists the rows actually painted, from top to bottom; windows that found no room are missing
    // and cannot be drop targets.
    for (const auto& [rect, item] : s.rowHits) out.emplace_back(rect, item.id);
    return out;
}

std::optional<int> ConsoleRail::stripCell(CGPoint p) const {
    // Uses the same s.stripRect that setWorkspaces divides into cells, so hit testing and drawing
    // start from one rectangle.
    return ConsoleHits::stripCell(toRect(s.stripRect), Point{p.x, p.y});
}

}  // namespace vorn
