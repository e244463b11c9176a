// One redraw of the board: the header with the intermix strip, the left rail, the control pads, the
// DERODADODE / RECOVER / GO controls, the left pane and the starfield; the right rail, the roster
// and the right pane, which for AGENT shows the recover list, the waiting agent, the feed and the
// hail field.
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "Platform/graphics/AttributedString.h"
#include "Platform/system/LocalTime.h"
#include "Vorn/bridge/BridgeView.h"
#include "Vorn/bridge/IntermixView.h"
#include "Vorn/console/DataLights.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/StarfieldScanner.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/bridge/BoardColours.h"
#include "VornCore/bridge/BoardGeometry.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using BoardGeometry::Frame;

const Color kAmber = toColor(BoardColours::amber);
const Color kGo = toColor(BoardColours::green);

// Converts a shared colour tone to the console's own type. Without a breathe part the result is a
// steady colour.
DOVARConsoleView::Tone tone(const BoardColours::Tone& t) {
    DOVARConsoleView::Tone out{toColor(t.colour), std::nullopt};
    if (t.breathe) out.breathe = DOVARConsoleView::Tone::Breathe{toColor(t.breathe->towards), t.breathe->period};
    return out;
}

// "HH:mm" or "HH:mm:ss" of a time in the local zone.
std::string localClock(Date at, bool seconds) {
    // The zone's offset is added to the instant, which is then split as if it were UTC, giving
    // local wall time. For 12:00 UTC and an offset of 7200 seconds the result is "14:00". The
    // offset is asked for the given time, not for now, so a stamp from the other side of a clock
    // change reads correctly.
    const auto offset = std::chrono::seconds(LocalTime::utcOffsetSeconds(at));
    const std::time_t t = std::chrono::system_clock::to_time_t(at + offset);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return seconds ? fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec)
                   : fmt::format("{:02}:{:02}", tm.tm_hour, tm.tm_min);
}

}  // namespace

// Values worked out once per redraw and shared by the drawing steps, so they agree on counts,
// colours and time. It holds the palette by reference and the selected agent by pointer, so it
// must not outlive the redraw or a change to what they refer to.
struct BridgeView::Paint {
    double W = 0, H = 0;
    Frame f;
    const Palette& p;
    Color text_, primary, orange, lav, band, lit;
    Date nowDate;
    BoardColours::Counts counts;
    const BridgeAgent* sel = nullptr;
    bool ctxHigh = false;
    bool recoverableAny = false;
    std::string fleetGB;
};

// Two columns are laid out one after the other, each step taking the height at which the last one
// stopped. The left column ends with the scanner, which gets the remaining room; the right starts
// afresh at the roster. The order also matters to input, since hoverTarget takes the first region
// in hits that contains the point.
void BridgeView::draw() {
    const double W = bounds().width(), H = bounds().height();
    const Palette& p = Theme::palette();
    const Color text_ = toColor(p.text), primary = toColor(p.primary);
    const Color lav = cLav();
    const BridgeAgent* sel = selectedAgent();
    // The initialisers are positional and must follow the order of Paint's fields. A context
    // fraction of exactly 0.75 already counts as high, and an agent without a context reading
    // never does.
    const Paint d{W,
                  H,
                  Frame::of(W, H),
                  p,
                  text_,
                  primary,
                  cOrange(),
                  lav,
                  toColor(Theme::alertActive ? p.alert : p.band),
                  text_.blended(0.25, primary).value_or(primary),
                  Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(clockNow()))),
                  BoardColours::counts(agents_),
                  sel,
                  sel && sel->ctx && sel->ctx->fraction() >= 0.75,
                  !recoverable.empty(),
                  BoardPanes::fleetGigabytes(agents_)};

    drawHeader(d);
    drawLeftRail(d);
    double y = drawPads(d);
    y = drawLinkControls(d, y);
    y = drawLeftPane(d, y);
    drawScanner(d, y);

    drawRightRail(d);
    drawRosterBar(d);
    y = drawRoster(d);
    if (rightView != RightView::agent) {
        if (rightView == RightView::metrics) metricsView(d.f.X0, y, d.f.C, d.f.floor);
        else sessionView(d.f.X0, y, d.f.C, d.f.floor);
        // The hail field is a lasting view, not something painted anew, so it has to be hidden
        // here before the early return; otherwise it would stay on top of the other panes.
        if (hailField) hailField->setHidden(true);
        return;
    }
    y = drawRecoverList(d, y);
    y = drawWaiting(d, y);
    // The feed is drawn first because it returns the height it set aside for the hail field, and
    // drawHail uses that to show or hide the field.
    drawHail(d, drawFeed(d, y));
}

// The title and the intermix strip across the top, the data lights along the foot.
void BridgeView::drawHeader(const Paint& d) {
    const double W = d.W, H = d.H;
    const std::string title = "AGENT-COMM-BUS";
    const double ts = std::round(18 * k());
    // The title is measured with its letter spacing so that the strip can end before it. The
    // spacing grows with the size: 0.08 of 18 is 1.44 points.
    const double tw = AttributedString(title, TextAttributes(Theme::display(ts), std::nullopt, 0.08 * ts)).width() + 10;
    text(title, CGRect(W - 22 - tw, 14, tw, 24), 18, d.orange, TextAlignment::right, false, false);
    if (intermix) {
        // The strip starts at 22 and stops 20 points short of the title. With a width of 1000 and
        // a title of 200, it runs from 22 to 758 and the title starts at 778. The strip keeps a
        // width of at least 100 however narrow the board is.
        const CGRect strip(22, 14, std::max((W - 22 - tw) - 42, 100.0), 22);
        // The frame is set only when it differs, while the working count and palette name are
        // passed on at every redraw.
        if (!(intermix->frame() == strip)) intermix->setFrame(strip);
        intermix->update(static_cast<int>(d.counts.working), d.p.name);
    }
    if (lights) {
        const CGRect row(34, H - 10, W - 68, 6);
        if (!(lights->frame() == row)) lights->setFrame(row);
    }
}

// The left rail's four blocks switch the left pane.
void BridgeView::drawLeftRail(const Paint& d) {
    const Palette& p = d.p;
    const Color orange = d.orange, lav = d.lav, primary = d.primary;
    const auto& counts = d.counts;
    // These blocks and the lefts array below run in parallel: the same index gives a block's look
    // and the pane it opens, so a change to one order needs the same change to the other.
    std::vector<std::pair<std::string, Tone>> blocks{
        {"STATUS", tone(BoardColours::fleet(toSRGB(orange), counts, p))},
        {"CONTROL", Tone{counts.background > 0 ? toColor(BoardColours::stateColour("BG TASK", p)) : d.band, std::nullopt}},
        {"PROCESS", Tone{lav, counts.working > 0 ? std::optional(Tone::Breathe{primary.blendedOr(0.3, lav), 4.4})
                                                 : std::nullopt}},
        {"DATA", Tone{d.ctxHigh ? orange.blendedOr(0.35, Color::white()) : orange, std::nullopt}},
    };
    const LeftView lefts[] = {LeftView::status, LeftView::control, LeftView::process, LeftView::data};
    // The open pane's block takes the lit colour and loses any breathing, so its status colour is
    // not seen while that pane is showing.
    for (size_t i = 0; i < 4; ++i)
        if (lefts[i] == leftView) blocks[i].second = Tone{d.lit, std::nullopt};
    const auto leftRects = rail(14, 42, d.H - 62, d.f.Lw - 26, lav, blocks, lav, true, 60);
    // The loop is bounded by the rects the rail returned as well as by the four panes. Each click
    // passes nullopt for the right side, so it names a left pane only.
    for (size_t i = 0; i < leftRects.size() && i < 4; ++i)
        hits.emplace_back(leftRects[i], weakly([v = lefts[i]](BridgeView& b) { b.show(v, std::nullopt); }));
    text("LIBRARY COMPUTER ACCESS AND RETRIEVAL SYSTEM", CGRect(26, d.f.footY, d.f.Lw - 152, 14), 9,
         toColor(Theme::ink(toSRGB(lav))), TextAlignment::left, false, false);
}

// A pad per agent, two to a row, scrolled to keep the selected one; answers the height below them.
double BridgeView::drawPads(const Paint& d) {
    const Frame& f = d.f;
    box(CGRect(30, 66, f.P, 6), d.orange, 3);
    text("CONTROL PADS", CGRect(30, 76, f.P, 18), 15, d.lav, TextAlignment::left, false, false);
    const auto pads = BoardGeometry::pads(f, agents_.size(), d.recoverableAny);
    // Pads sit two to a row, so halving the index gives the row to keep in view: agent 5 is in row
    // 2, counting from 0.
    const std::optional<int> keepRow = d.sel ? std::optional<int>(static_cast<int>(selected / 2)) : std::nullopt;
    // Rows are 34 points apart, but the last one needs no gap below it, hence the 8 taken off.
    // Three rows give a clip 94 points high.
    const int padOffset = clip("pads", CGRect(30, 102, f.P, pads.shown * 34.0 - 8), 34, pads.shown, pads.needed, false, keepRow);
    for (size_t i = 0; i < agents_.size(); ++i) {
        const int r = static_cast<int>(i / 2);
        // Only rows inside the scrolled window are drawn and made clickable. With an offset of 1
        // and three rows shown, these are rows 1 to 3, or agents 2 to 7.
        if (r < padOffset || r >= padOffset + pads.shown) continue;
        const CGRect rect = toCGRect(BoardGeometry::padRect(f, i, padOffset));
        const Color colour = toColor(BoardColours::padColour(i, agents_[i], d.p, Theme::alertActive));
        auto layer = pill(agents_[i].label(), rect, colour, i == selected, weakly([i](BridgeView& b) {
                              b.select(static_cast<long>(i));
                              // The bound is checked at click time because the agent list may have
                              // changed since the pad was drawn.
                              if (i < b.agents_.size() && b.onWatch) b.onWatch(b.agents_[i]);
                          }));
        // This index is what rightMouseDown uses to open the pad's menu, so the rect must match
        // the one drawn.
        padHits.emplace_back(rect, i);
        if (agents_[i].state() == "WORKING" && layer) blink(*layer, colour);
    }
    // Depends on the rows shown, not on the number of agents: three rows give 102 + 102 + 6 = 210.
    return 102 + 34.0 * pads.shown + 6;
}

// DERODADODE, RECOVER and GO.
double BridgeView::drawLinkControls(const Paint& d, double y) {
    const Frame& f = d.f;
    const BridgeAgent* sel = d.sel;
    const auto link = BoardGeometry::linkControl(f, linkOpen, d.recoverableAny);
    // The agent is looked up when the pill is clicked, not when it is drawn, and passed by copy;
    // with none selected the callback gets nullopt.
    pill(link.text, CGRect(30, y, link.width, 26), d.orange, linkOpen, weakly([](BridgeView& b) {
             if (!b.onLink) return;
             const BridgeAgent* s = b.selectedAgent();
             b.onLink(s ? std::optional<BridgeAgent>(*s) : std::nullopt);
         }));
    // When RECOVER shares the row, the height moves on only after that pill is drawn. Starting
    // from 210, sharing puts both at 210 and returns 244, while stacking puts RECOVER at 244 and
    // returns 278.
    if (!link.recoverBeside) y += 34;
    if (d.recoverableAny) {
        const CGRect rect = link.recoverBeside ? CGRect(f.colW + 40, y, f.colW, 26) : CGRect(30, y, f.P, 26);
        auto layer = pill(BoardGeometry::recoverPillText(link.recoverBeside, lostInRestart, recoverable.size()), rect, kAmber,
                          lostInRestart >= 1,
                          weakly([rect](BridgeView& b) { b.recoverMenu(CGPoint{rect.minX(), rect.maxY() + 2}); }));
        // Only sessions lost in a restart make the pill blink; recoverable ones alone leave it
        // steady.
        if (lostInRestart >= 1 && layer) blink(*layer, kAmber);
        y += 34;
    }
    // GO appears only when the agent is in the NEXT state, has declared what comes next and has a
    // holder. Clicking sends "go" through onHail, the same path as text typed in the hail field.
    if (sel && sel->state() == "NEXT" && sel->declared && sel->declared->next && sel->holderID) {
        pill("GO \u00B7 " + *sel->declared->next, CGRect(30, y, f.P, 26), kGo, false, weakly([](BridgeView& b) {
                 if (const BridgeAgent* s = b.selectedAgent(); s && b.onHail) b.onHail(*s, "go");
             }));
        y += 34;
    }
    return y;
}

double BridgeView::drawLeftPane(const Paint& d, double y) {
    const Frame& f = d.f;
    y += 10;
    // With less than 50 points above the floor the pane is skipped. The returned height then
    // includes only the 10 point gap, so the scanner is still placed from a sensible start.
    if (f.floor - y >= 50) {
        switch (leftView) {
            case LeftView::status: y = triageView(30, y, f.P, f.floor); break;
            case LeftView::control: y = controlView(30, y, f.P, f.floor); break;
            case LeftView::process: y = processView(30, y, f.P, f.floor); break;
            case LeftView::data: y = dataView(30, y, f.P, f.floor); break;
        }
    }
    return y;
}

// The starfield fills what room the left pane leaves, or hides.
void BridgeView::drawScanner(const Paint& d, double y) {
    if (!scanner) return;
    const Frame& f = d.f;
    Rect frame;
    // scannerFits decides whether there is room and fills in the frame, which is read only when it
    // answers true.
    if (BoardGeometry::scannerFits(f, y, &frame)) {
        const CGRect r = toCGRect(frame);
        // An unchanged frame is neither set nor logged again, which keeps the log to one line per
        // change of place or size. The room figure is for the log alone: a foot at 700 and a start
        // at 400 give 700 - 26 - 400 - 14 = 260.
        if (!(scanner->frame() == r)) {
            scanner->setFrame(r);
            const double room = f.footY - 26 - y - 14;
            Log::info(fmt::format("scanner: shown at {},{} {}\u00D7{} (room {})", int(r.minX()), int(r.minY()),
                                  int(r.width()), int(r.height()), int(room)));
        }
        scanner->setHidden(false);
        // Called after the frame is set, so any rebuilding works with the new size.
        scanner->rebuildIfNeeded();
    } else {
        scanner->setHidden(true);
    }
}

// The right rail's three blocks switch the right pane; its foot tells the fleet and the time.
void BridgeView::drawRightRail(const Paint& d) {
    const Palette& p = d.p;
    const Frame& f = d.f;
    const Color orange = d.orange, band = d.band;
    // Orange stands both for no selection and for any state the branches below don't name.
    Tone selTone{orange, std::nullopt};
    if (d.sel) {
        const std::string s = d.sel->state();
        if (s == "BLOCKED") selTone = Tone{kAmber, Tone::Breathe{kAmber.blendedOr(0.45, Color::black()), 1.4}};
        else if (s == "WORKING") selTone = Tone{d.primary, std::nullopt};
        else if (s == "BG TASK") selTone = Tone{toColor(BoardColours::stateColour("BG TASK", p)), std::nullopt};
    }
    std::vector<std::pair<std::string, Tone>> rblocks{{"AGENT", tone(BoardColours::fleet(toSRGB(band), d.counts, p))},
                                                      {"METRICS", Tone{d.ctxHigh ? orange : d.lav, std::nullopt}},
                                                      {"STATUS", selTone}};
    const RightView rights[] = {RightView::agent, RightView::metrics, RightView::status};
    // As on the left rail, the blocks and panes are matched by index, and the open pane's lit
    // colour replaces whatever tone the block had.
    for (size_t i = 0; i < 3; ++i)
        if (rights[i] == rightView) rblocks[i].second = Tone{d.lit, std::nullopt};
    const auto rightRects = rail(f.Rx, 42, d.H - 62, d.W - f.Lw - 22, band, rblocks, orange, false, 60);
    for (size_t i = 0; i < rightRects.size() && i < 3; ++i)
        hits.emplace_back(rightRects[i], weakly([v = rights[i]](BridgeView& b) { b.show(std::nullopt, v); }));
    text(std::to_string(agents_.size()) + " AGENTS \u00B7 FLEET " + d.fleetGB + " GB \u00B7 " + p.name + " \u00B7 " +
             localClock(d.nowDate, false),
         CGRect(f.Rx + 114, f.footY, d.W - f.Lw - 148, 14), 9, toColor(Theme::ink(toSRGB(band))), TextAlignment::right,
         false, false);
}

// PROJECT STATUS and the roster's bar: one pill when narrow, the count and the fleet's size apart when wide.
void BridgeView::drawRosterBar(const Paint& d) {
    const Frame& f = d.f;
    const double X0 = f.X0, C = f.C;
    const Color orange = d.orange, lav = d.lav;
    box(CGRect(X0, 66, C, 6), orange, 3);
    text("PROJECT STATUS", CGRect(X0 + C - 180, 76, 176, 14), 11, orange, TextAlignment::right, false, false);
    const Color onOrange = toColor(Theme::ink(toSRGB(orange)));
    // The narrow form joins the agent count and the fleet's size in one pill, since there is no
    // room for two captions.
    if (BoardGeometry::rosterBarSingle(f)) {
        box(CGRect(X0, 98, C, 24), orange, 12);
        text("ROSTER " + std::to_string(agents_.size()) + " \u00B7 " + d.fleetGB + " GB", CGRect(X0 + 12, 101, C - 24, 18), 15,
             onOrange, TextAlignment::left, false, false);
    } else {
        // The two boxes read as one split bar: each is rounded only on its outer side, and the
        // second starts 4 points after the first ends at 130.
        box(CGRect(X0, 98, 130, 24), orange, 12, minXMinYCorner | minXMaxYCorner);
        auto fleet = box(CGRect(X0 + 134, 98, C - 134, 24), lav, 12, maxXMinYCorner | maxXMaxYCorner);
        if (fleet) fleet->opacity = 0.85;
        text("ROSTER \u00B7 " + std::to_string(agents_.size()), CGRect(X0 + 12, 101, 114, 18), 15, onOrange,
             TextAlignment::left, false, false);
        text(BoardGeometry::fleetCaption(f, d.fleetGB), CGRect(X0 + 140, 101, C - 152, 18), 15,
             toColor(Theme::ink(toSRGB(lav))), TextAlignment::right, false, false);
    }
}

// A row per agent under the columns that fit, scrolled to keep the selected one; answers the height below.
double BridgeView::drawRoster(const Paint& d) {
    const Palette& p = d.p;
    const Frame& f = d.f;
    const double X0 = f.X0, C = f.C;
    const Color text_ = d.text_;
    // The captions serve as headings and as the keys that choose each cell's content below. A
    // column with a caption not handled there would get a heading and empty cells.
    const auto columns = BoardGeometry::rosterColumns(f);
    for (const auto& c : columns) text(c.caption, CGRect(c.x, 130, c.width, 14), 11, d.orange, TextAlignment::left, false, false);
    const auto roster = BoardGeometry::roster(f, agents_.size(), d.recoverableAny);
    // The clip starts 6 points left of the text and 2 above the first row at 148, so it takes in
    // the highlight boxes, which stick out by the same amounts.
    const int rosterOffset = clip("roster", CGRect(X0 - 6, 146, C + 6, 22.0 * roster.shown), 22, roster.shown,
                                  static_cast<int>(agents_.size()), false,
                                  d.sel ? std::optional<int>(static_cast<int>(selected)) : std::nullopt);
    double ry = 148;
    // A row is drawn only if all 22 points fit above the roster's bottom. With a bottom of 240,
    // rows start at 148, 170, 192 and 214; one at 236 would end at 258 and is left out.
    for (size_t i = static_cast<size_t>(rosterOffset); i < agents_.size() && ry + 22 <= roster.bottom; ++i, ry += 22) {
        const BridgeAgent& a = agents_[i];
        const std::string state = a.state();
        // Highlights are drawn before the cells so that the text lies over them. A row both
        // selected and blocked gets the two tints, one on the other.
        if (i == selected) box(CGRect(X0 - 6, ry - 2, C + 6, 22), d.primary.withAlpha(0.18), 4);
        if (state == "BLOCKED") box(CGRect(X0 - 6, ry - 2, C + 6, 22), kAmber.withAlpha(0.14), 4);
        for (const auto& c : columns) {
            const CGRect cell(c.x, ry, c.width, 18);
            if (c.caption == "AGENT") text(a.label(), cell, 15, d.lav, TextAlignment::left, false, false);
            else if (c.caption == "TITLE") text(a.title.value_or("\u2014"), cell, 15, text_, TextAlignment::left, false, false);
            else if (c.caption == "STATUS") {
                // A background task with a known count shows the number, so three become "BG ×3".
                // With a count of zero it falls back to the agent's own state text.
                const std::string shown = state == "BG TASK" && a.backgroundWork() >= 1
                                              ? "BG \u00D7" + std::to_string(a.backgroundWork())
                                              : a.stateText();
                auto t = text(shown, cell, 15, toColor(BoardColours::stateColour(state, p)), TextAlignment::left, false, false);
                // Working text pulses slowly and faintly, blocked text faster and deeper, so the
                // agent needing an answer stands out.
                if (t && state == "WORKING") pulse(*t, 0.45f, 2.8);
                if (t && state == "BLOCKED") pulse(*t, 0.2f, 1.1);
            } else if (c.caption == "CTX") {
                text(a.ctx ? ContextGauge::compact(a.ctx->used) : "\u2014", cell, 15, text_, TextAlignment::left, false, false);
            } else if (c.caption == "RAM") {
                text(std::to_string(a.rssMB) + " MB", cell, 15, text_, TextAlignment::left, false, false);
            } else if (c.caption == "UP") {
                text(a.uptime(d.nowDate), cell, 15, text_, TextAlignment::left, false, false);
            }
        }
        // A roster click only selects, whereas a pad click also opens the watch. The index is
        // checked for neither here nor in the closure; it goes to select as it was when drawn.
        hits.emplace_back(CGRect(X0, ry - 2, C, 22), weakly([i](BridgeView& b) { b.select(static_cast<long>(i)); }));
    }
    if (agents_.empty())
        text("NO AGENTS ON THIS MACHINE", CGRect(X0, 148, C, 18), 15, text_.withAlpha(0.5), TextAlignment::left, false, false);
    // The next pane starts at the roster's bottom at the earliest, so a short list doesn't pull it
    // upwards. Two agents leave ry at 192, and 204 is used only if the bottom lies above that.
    return std::max(ry + 12, roster.bottom);
}

// The sessions a restart lost, each a row to resume, under a bar that resumes them all.
double BridgeView::drawRecoverList(const Paint& d, double y) {
    const Frame& f = d.f;
    const double X0 = f.X0, C = f.C;
    const Color text_ = d.text_;
    // With under 56 points left the list is omitted and the height returned untouched, so the next
    // step can use the space. The RECOVER pill in the left column still reaches the same sessions.
    if (!d.recoverableAny || f.floor - y < 56) return y;
    box(CGRect(X0, y, C, 20), kAmber, 10);
    const Color onAmber = toColor(Theme::ink(BoardColours::amber));
    text(BoardGeometry::recoverBarText(f, recoverable.size(), lostInRestart), CGRect(X0 + 12, y + 2, C - 24, 16), 13,
         onAmber, TextAlignment::left, false, false);
    // The bar acts as a button only when a restart lost sessions; otherwise it is a plain heading
    // with no click region.
    if (lostInRestart > 0) {
        text("RESUME ALL \u25B8", CGRect(X0 + 12, y + 2, C - 24, 16), 13, onAmber, TextAlignment::right, false, false);
        hits.emplace_back(CGRect(X0, y, C, 20), weakly([](BridgeView& b) {
                              if (b.onResumeAll) b.onResumeAll();
                          }));
    }
    const auto rr = BoardGeometry::recoverRows(f, y);
    const int offset = clip("recover", CGRect(X0, rr.ry - 2, C, 22.0 * rr.n), 22, rr.n,
                            static_cast<int>(recoverable.size()), false, std::nullopt);
    double yy = rr.ry;
    // Brings the clock to the scale of goneAt, so that both pass through ledgerDate and their
    // difference gives the age.
    const double nowLedger = clockNow() - 978307200.0;
    for (int i = offset; i < offset + rr.n && static_cast<size_t>(i) < recoverable.size(); ++i, yy += 22) {
        const auto& e = recoverable[static_cast<size_t>(i)];
        text(e.name, CGRect(X0, yy, rr.a - 6, 18), 15, kAmber, TextAlignment::left, false, false);
        std::string age = e.goneAt ? BoardColours::ago(BoardPanes::ledgerDate(*e.goneAt), BoardPanes::ledgerDate(nowLedger)) : "";
        // Narrow rows drop the suffix and wide ones gain a prefix: "5M AGO" would become "5M" or
        // "LOST 5M AGO". The length test comes first because the subtraction would wrap round on a
        // shorter string. An entry without a time keeps an empty age either way.
        if (!rr.wide && age.size() > 4 && age.compare(age.size() - 4, 4, " AGO") == 0) age.resize(age.size() - 4);
        else if (rr.wide && !age.empty()) age = "LOST " + age;
        text(age, CGRect(X0 + rr.a, yy, rr.b - 6, 18), 13, text_.withAlpha(0.7), TextAlignment::left, false, false);
        text(rr.wide ? e.title.value_or("") + "  RESUME \u25B8" : "RESUME \u25B8", CGRect(X0 + rr.a + rr.b, yy, rr.c, 18), 13,
             text_.withAlpha(0.85), TextAlignment::right, false, false);
        const CGRect rect(X0, yy - 2, C, 22);
        // The session id is copied into the closure because recoverable may be replaced before the
        // click. The same rect goes to recoverHits, where rightMouseDown finds it for the row's
        // menu.
        hits.emplace_back(rect, weakly([id = e.sessionId](BridgeView& b) {
                              if (b.onResume) b.onResume(id, false);
                          }));
        recoverHits.emplace_back(rect, e.sessionId);
    }
    y = yy;
    // The count is of sessions beyond one windowful, so it doesn't change with scrolling: 12
    // sessions with 5 rows read "+7 MORE". The line is left out when fewer than 18 points remain.
    if (static_cast<size_t>(rr.n) < recoverable.size() && f.floor - y >= 18) {
        const CGRect more(X0, y, C, 16);
        text("+" + std::to_string(recoverable.size() - static_cast<size_t>(rr.n)) + " MORE \u00B7 SCROLL OR SHOW ALL \u25B8",
             more, 11, text_.withAlpha(0.6), TextAlignment::left, false, false);
        hits.emplace_back(more, weakly([more](BridgeView& b) { b.recoverMenu(CGPoint{more.minX(), more.maxY() + 2}); }));
        y += 18;
    }
    return y + 8;
}

// The banner of the agent waiting on the user: the selected one if it waits, else the first.
double BridgeView::drawWaiting(const Paint& d, double y) {
    const Frame& f = d.f;
    const double X0 = f.X0, C = f.C;
    const auto& counts = d.counts;
    const BridgeAgent* waiting = nullptr;
    // counts.blocked holds indexes into agents_, from which the pid is compared with the selected
    // agent's.
    for (size_t i : counts.blocked)
        if (d.sel && agents_[i].record.pid == d.sel->record.pid) waiting = &agents_[i];
    if (!waiting && !counts.blocked.empty()) waiting = &agents_[counts.blocked.front()];
    // The banner needs more than 90 points above the floor, which leaves space for the feed under
    // its 38. Otherwise the height is returned unchanged.
    if (!waiting || f.floor - y <= 90) return y;
    auto bar = box(CGRect(X0, y, C, 28), kAmber, 14);
    if (bar) pulse(*bar, 0.7f, 1.4);
    const auto bn = BoardGeometry::banner(f);
    if (bn.label) {
        std::string label = waiting->label() + " ";
        // The number is of the other agents waiting, so three blocked agents show "+2" after the
        // label.
        if (counts.blocked.size() >= 2) label += "+" + std::to_string(counts.blocked.size() - 1) + " ";
        text(label, CGRect(X0 + 16, y + 5, 144, 18), 15, Color::black(), TextAlignment::left, false, false);
    }
    text(BoardPanes::pendingText(*waiting), CGRect(bn.textX, y + 5, bn.textW, 18), 15, Color::black(),
         TextAlignment::left, false, false);
    if (bn.answer) text("ANSWER \u25B8", CGRect(X0 + C - 92, y + 5, 80, 18), 13, Color::black(), TextAlignment::right, false, false);
    // The pid is captured rather than the pointer, which refers into agents_ and could dangle by
    // the time of the click. If the process has left the list, the click does nothing.
    hits.emplace_back(CGRect(X0, y, C, 28), weakly([pid = waiting->record.pid](BridgeView& b) {
                          for (const auto& a : b.agents_)
                              if (a.record.pid == pid && b.onWatch) return b.onWatch(a);
                      }));
    return y + 38;
}

double BridgeView::drawFeed(const Paint& d, double y) {
    const Palette& p = d.p;
    const Frame& f = d.f;
    const double X0 = f.X0, C = f.C;
    const Color text_ = d.text_, orange = d.orange, lav = d.lav;
    const BridgeAgent* sel = d.sel;
    box(CGRect(X0, y, C, 4), lav, 2);
    text("COMM \u00B7 " + (sel ? sel->title.value_or(sel->label()) : std::string("\u2014")), CGRect(X0, y + 10, C, 18), 15,
         orange, TextAlignment::left, false, false);
    // The reserve depends on whether the selected agent has a holder and whether the link is open.
    // It is settled before the feed's lines are counted, so that the feed stops short of the hail
    // field.
    const double hailH = BoardGeometry::hailReserve(sel && sel->holderID, linkOpen);

    const auto fd = BoardGeometry::feed(f, y, hailH);
    const int feedOffset = clip("feed", CGRect(X0, fd.top, C, 17.0 * fd.lines), 17, fd.lines, static_cast<int>(feed.size()),
                                true, std::nullopt);
    const int total = static_cast<int>(feed.size());
    // The offset counts back from the newest entry, so zero shows the end of the feed. With 100
    // entries and 20 lines, offset 0 shows indexes 80 to 99 and offset 5 shows 75 to 94. The
    // limits at zero keep a feed shorter than its window from giving negative indexes.
    const int end = std::max(total - feedOffset, 0);
    const int begin = std::max(end - fd.lines, 0);
    double fy = fd.top;
    for (int i = begin; i < end; ++i, fy += 17) {
        const auto& e = feed[static_cast<size_t>(i)];
        double s = 0;
        // An entry without a time gets dashes of the same pattern, which keeps the tags in one
        // column. When stamps don't fit, s stays 0 and the tag and text move left by 82 points.
        if (fd.stamps) {
            text("[" + (e.at ? localClock(*e.at, true) : std::string("--:--:--")) + "]", CGRect(X0, fy, 80, 17), 11,
                 text_.withAlpha(0.45), TextAlignment::left, true, false);
            s = 82;
        }
        // Tags other than these three take the primary colour.
        const Color tagColour = e.tag == "HAIL" ? orange : e.tag == "SAYS" ? lav : e.tag == "FAULT" ? toColor(p.alert) : d.primary;
        text(e.tag, CGRect(X0 + s, fy, 56, 17), 13, tagColour, TextAlignment::left, false, false);
        text(e.text, CGRect(X0 + s + 58, fy, C - s - 58, 17), 11, text_.withAlpha(0.9), TextAlignment::left, true, false);
    }
    // The notice needs a selected agent; with none, the feed area stays blank under its dash
    // heading.
    if (feed.empty() && sel)
        text("AWAITING TRAFFIC", CGRect(X0, fd.top, C, 18), 13, text_.withAlpha(0.4), TextAlignment::left, false, false);
    return hailH;
}

// The HAIL label and the field to the selected agent, shown only when the feed left it room.
void BridgeView::drawHail(const Paint& d, double hailH) {
    if (!hailField) return;
    // Visibility is set before the early return, so a field shown by an earlier redraw goes away
    // when no room was reserved.
    hailField->setHidden(hailH <= 0);
    if (hailH <= 0) return;
    const double X0 = d.f.X0, C = d.f.C;
    // The row is 34 high and ends 10 above the foot: with the foot at 700 it spans 656 to 690.
    const double hy = d.f.footY - 10 - 34;
    const Color a3 = toColor(Theme::accent(3));
    box(CGRect(X0, hy, 76, 34), a3, 14, minXMinYCorner | minXMaxYCorner);
    text("HAIL", CGRect(X0 + 8, hy + 7, 60, 20), 15, toColor(Theme::ink(Theme::accent(3))), TextAlignment::left, false, true);
    const CGRect field(X0 + 80, hy, C - 80, 34);
    // Setting the frame only on a change leaves the live field alone during redraws that don't
    // move it.
    if (!(hailField->frame() == field)) hailField->setFrame(field);
    // The placeholder names the selected agent, so it is renewed at each redraw that shows the
    // field.
    hailField->placeholderAttributedString = AttributedString(
        "HAIL " + d.sel->label() + "\u2026", TextAttributes(Theme::display(14), d.text_.withAlpha(0.55)));
}

}  // namespace vorn
