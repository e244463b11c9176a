// The board's panes: triage, fleet actions, background work and context on the left; the Trovel
// friction pane and the session-status pane on the right. What they list comes from BoardPanes; this
// file draws it and wires the clicks.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/files/Paths.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/bridge/BridgeView.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/bridge/BoardColours.h"

namespace vorn {

namespace {

// The cast truncates the fraction of a second to whatever tick Date counts in.
Date nowDate(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace

// The pane's head returns the y where its content starts, so the rows get the space from there
// down to `floor`. The agents are judged against the view's own clock, clockNow().
double BridgeView::triageView(double x, double y, double w, double floor) {
    const auto pane = BoardPanes::triage(agents_, recoverable, lostInRestart, Theme::palette(), nowDate(clockNow()));
    const double top = panelHead(pane.title, x, y, w, pane.right);
    return rows("triage", pane.rows, x, top, w, floor, "ALL STATIONS NOMINAL");
}

double BridgeView::processView(double x, double y, double w, double floor) {
    const auto pane = BoardPanes::process(agents_, Theme::palette());
    const double top = panelHead(pane.title, x, y, w, pane.right);
    return rows("process", pane.rows, x, top, w, floor, "NO BACKGROUND WORK");
}

// Lays the pills out as a grid of two columns and three rows, 34 points apart, and scrolls by
// whole rows when the space above `floor` is too short. The result is the y below the rows shown,
// including the gap after the last one.
double BridgeView::controlView(double x, double y, double w, double floor) {
    const BridgeAgent* sel = selectedAgent();
    const double top = panelHead("FLEET ACTIONS", x, y, w,
                                 sel ? std::optional<std::string>("MODE \u00B7 MODEL \u2192 " + sel->label()) : std::nullopt);
    const double c = (w - 10) * 0.5;
    // A row is a 26 point pill and an 8 point gap, and the last row needs no gap, hence the + 8:
    // 94 points give 102 / 34 = 3 rows, 93 points only 2. The clamp below keeps one row even where
    // none fits.
    const int fit = static_cast<int>(std::trunc((floor - top + 8) / 34));
    const int shown = std::clamp(fit, 1, 3);
    const int stored = scrolls.count("control") ? scrolls["control"].offset : 0;
    // A stored offset may come from a lower pane, so it is clamped again at every draw: with two
    // rows shown it can be 0 or 1, with three only 0.
    const int offset = std::clamp(stored, 0, 3 - shown);
    const CGRect rect(x, top, w, shown * 34.0 - 8);
    scrolls["control"] = ScrollSection{offset, Rect{x, top, w, shown * 34.0 - 8}, 34, false};
    if (fit < 3) thumb(rect, shown, 3, offset, false);
    const auto pills = BoardPanes::fleetPills(agents_, sel != nullptr, recoverable.size(), lostInRestart, w,
                                              Theme::palette(), Theme::alertActive);
    // The click handlers keep the pid and not `sel`, because the list of agents can change between
    // this draw and the click.
    const std::optional<int64_t> selPid = sel ? std::optional<int64_t>(sel->record.pid) : std::nullopt;
    for (size_t j = 0; j < pills.size(); ++j) {
        // Pills fill the grid row by row: index 3 is row 1, right column. With an offset of 1 that
        // row is drawn at `top`, and row 0 is skipped together with its click area.
        const int r = static_cast<int>(j / 2);
        if (r < offset || r >= offset + shown) continue;
        const CGRect pr(x + (c + 10) * static_cast<double>(j % 2), top + (r - offset) * 34.0, c, 26);
        const auto& pill = pills[j];
        const Color colour = toColor(pill.colour);
        // A disabled pill is drawn faded and leaves the loop before a hit is added, so it takes no
        // clicks.
        if (!pill.enabled) {
            Skin::current().pill(*this, pill.caption, pr, colour.withAlpha(0.35), false);
            continue;
        }
        Skin::current().pill(*this, pill.caption, pr, colour, false);
        using Does = BoardPanes::Pill::Does;
        Action run;
        switch (pill.does) {
            case Does::resumeAll: run = weakly([](BridgeView& b) { if (b.onResumeAll) b.onResumeAll(); }); break;
            case Does::moveIdle: run = weakly([](BridgeView& b) { if (b.onMoveIdle) b.onMoveIdle(); }); break;
            case Does::dismissOlder: run = weakly([](BridgeView& b) { if (b.onDismissOlder) b.onDismissOlder(); }); break;
            // The idle agents are worked out again at the click, so the confirmation covers those
            // idle then and not those idle when the pill was drawn. idleAgents gives indices into
            // agents_, which are turned into copies here.
            case Does::endIdle:
                run = weakly([](BridgeView& b) {
                    std::vector<BridgeAgent> idle;
                    for (size_t i : BoardPanes::idleAgents(b.agents_)) idle.push_back(b.agents_[i]);
                    b.confirmEnd(idle);
                });
                break;
            case Does::modeMenu:
            case Does::modelMenu: {
                const bool mode = pill.does == Does::modeMenu;
                // The agent is looked up by pid once a value is picked, since the menu may stay
                // open while agents_ changes. If that agent is gone, or none was selected at the
                // draw, the choice has no effect.
                run = weakly([pr, mode, selPid](BridgeView& b) {
                    b.pickMenu(mode ? BoardMenus::modes() : BoardMenus::models(), pr, [&b, mode, selPid](const std::string& value) {
                        for (const auto& a : b.agents_)
                            if (selPid && a.record.pid == *selPid && b.onSessionControl)
                                return b.onSessionControl(a, mode ? "mode" : "model", value);
                    });
                });
                break;
            }
        }
        // The hit uses the rectangle the pill was drawn in, so the two must change together.
        hits.emplace_back(pr, run);
    }
    return top + shown * 34.0;
}

// Draws two rings for the selected agent where there is room, then a scrolling list with one row
// for each agent. The result is the y below the last row drawn, or the top of the list when there
// are no agents.
double BridgeView::dataView(double x, double y, double w, double floor) {
    const Palette& p = Theme::palette();
    const double y0 = panelHead("CONTEXT & MEMORY", x, y, w, "FLEET " + BoardPanes::fleetGigabytes(agents_) + " GB");
    // The radius is the smallest of three limits. The height limit holds back 78 points, which
    // leaves 64 below the rings, enough for two rows of 22. The width limit keeps at least 12
    // points between the rings: at w = 260 the radius is at most 60, and 4 * 60 + 8 = 248.
    const double r = std::min({(floor - y0 - 78) / 2, (w - 20) / 4, 70.0});
    const BridgeAgent* sel = selectedAgent();
    double listTop = y0;
    // Below a radius of 34 the rings are left out and the list starts right under the head.
    if (r >= 34) {
        ring(CGPoint{x + r + 4, y0 + r}, r, sel ? BoardPanes::fill(*sel) : 0, toColor(p.primary), "CONTEXT",
             BoardPanes::contextRingValue(sel));
        // The memory ring is full at 2048 MB: 512 MB fills a quarter, and larger values stay at 1.
        ring(CGPoint{x + w - r - 4, y0 + r}, r, sel ? std::min(static_cast<double>(sel->rssMB) / 2048.0, 1.0) : 0,
             toColor(Theme::accent(3)), "MEMORY", BoardPanes::memoryRingValue(sel));
        listTop = y0 + 2 * r + 14;
    }
    // These are indices into agents_, so a row's position in the list is not the agent's index.
    const auto order = BoardColours::dataPaneOrder(agents_);
    const int count = static_cast<int>(order.size());
    const int fit = static_cast<int>(std::trunc((floor - listTop) / 22));
    // At least one row is counted even for an empty list, so the scroll area keeps a height. That
    // makes count - shown negative there, which is why the offset below treats a count of 0 apart.
    const int shown = std::max(std::min(count, fit), 1);
    const int stored = scrolls.count("data") ? scrolls["data"].offset : 0;
    const int offset = count == 0 ? 0 : std::clamp(stored, 0, std::max(count - shown, 0));
    // The area starts 2 points above the text, as the rows' click areas do, so scrolling and
    // clicking cover the same band.
    scrolls["data"] = ScrollSection{offset, Rect{x, listTop - 2, w, shown * 22.0}, 22, false};
    thumb(CGRect(x, listTop - 2, w, shown * 22.0), shown, count, offset, false);
    // Columns for name, bar and text: at w = 300 the name gets 84, the bar 90, and the text starts
    // at 182 and has 118 left, split 60 to 40 between context and memory.
    const double n = std::min(w * 0.28, 110.0), b = std::max(w * 0.3, 40.0), t = x + n + b + 8, rest = x + w - t;
    const Color amber = toColor(BoardColours::amber);
    double ry = listTop;
    for (int i = offset; i < count && i < offset + shown; ++i, ry += 22) {
        const BridgeAgent& a = agents_[order[static_cast<size_t>(i)]];
        const double fill = BoardPanes::fill(a);
        // From three quarters full on, the bar turns amber, and the context text below uses the
        // same threshold.
        const Color bar = fill >= 0.75 ? amber : toColor(p.primary);
        text(a.label(), CGRect(x, ry, n - 6, 18), 15, toColor(Theme::accent(1)), TextAlignment::left, false, false);
        box(CGRect(x + n, ry + 6, b, 8), toColor(p.text).withAlpha(0.1), 4);
        if (fill > 0) box(CGRect(x + n, ry + 6, b * fill, 8), bar, 4);
        text(BoardPanes::contextText(a), CGRect(t, ry + 2, rest * 0.6, 16), 13, fill >= 0.75 ? amber : toColor(p.text),
             TextAlignment::left, false, false);
        text(std::to_string(a.rssMB) + " MB", CGRect(t + rest * 0.6, ry + 2, rest * 0.4, 16), 13,
             toColor(p.text).withAlpha(0.7), TextAlignment::right, false, false);
        // The row remembers the pid and finds the index at the click, because an index taken now
        // could point at another agent after agents_ changes.
        hits.emplace_back(CGRect(x, ry - 2, w, 22), weakly([pid = a.record.pid](BridgeView& v) {
                              for (size_t k = 0; k < v.agents_.size(); ++k)
                                  if (v.agents_[k].record.pid == pid) return v.select(static_cast<long>(k));
                          }));
    }
    return ry;
}

// Shows one of three states: a prompt without a selection, an error or scanning line while there
// is no brief, or the rows of the brief. A brief that is being refreshed stays on show, with
// `loading` passed on to the pane.
void BridgeView::metricsView(double x, double y, double w, double floor) {
    const BridgeAgent* sel = selectedAgent();
    const Palette& p = Theme::palette();
    if (!sel) {
        text("SELECT AN AGENT", CGRect(x, y, w, 18), 13, toColor(p.text).withAlpha(0.45), TextAlignment::left, false, false);
        return;
    }
    const auto answer = brief(sel->record.cwd);
    const std::string project = AgentRecord::projectName(sel->record.cwd);
    if (!answer.brief) {
        const double top = panelHead("FRICTION \u00B7 " + project, x, y, w, std::string(answer.loading ? "SCANNING\u2026" : "TROVEL"));
        if (answer.error) text(*answer.error, CGRect(x, top, w, 18), 13, toColor(BoardColours::amber), TextAlignment::left, false, false);
        else text("SCANNING TROVEL \u2014 ABOUT 15 S", CGRect(x, top, w, 18), 13, toColor(p.text).withAlpha(0.45),
                  TextAlignment::left, false, false);
        return;
    }
    const auto pane = BoardPanes::metrics(*answer.brief, project, answer.loading, p);
    const double top = panelHead(pane.title, x, y, w, pane.right);
    rows("metrics", pane.rows, x, top, w, floor, "");
}

// Lists the selected session's facts from the top and keeps the three buttons at the foot, so the
// list gets what height remains between them.
void BridgeView::sessionView(double x, double y, double w, double floor) {
    const BridgeAgent* sel = selectedAgent();
    const Palette& p = Theme::palette();
    if (!sel) {
        text("SELECT AN AGENT", CGRect(x, y, w, 18), 13, toColor(p.text).withAlpha(0.45), TextAlignment::left, false, false);
        return;
    }
    const double top = panelHead("SESSION FILE \u00B7 " + sel->label(), x, y, w, std::nullopt);
    // Stays empty when no ledger lookup is set, and sessionRows is then called without an entry.
    std::optional<SessionLedger::Entry> ledger;
    if (ledgerEntry) ledger = ledgerEntry(sel->record.sessionId);
    const auto list = BoardPanes::sessionRows(*sel, ledger, p, nowDate(clockNow()), Paths::home());
    const double third = (w - 20) / 3;
    // Buttons narrower than 150 points are stacked, which takes 3 * 26 + 2 * 8 = 94 points in
    // place of 26. At w = 470 a third is exactly 150 and they still sit side by side; at 460 they
    // stack.
    const double bottom = third < 150 ? floor - 94 : floor - 26;
    const int count = static_cast<int>(list.size());
    const int fit = static_cast<int>(std::trunc((bottom - 8 - top) / 20));
    const int shown = std::max(std::min(count, fit), 1);
    const int stored = scrolls.count("session") ? scrolls["session"].offset : 0;
    const int offset = std::clamp(stored, 0, count - shown);
    scrolls["session"] = ScrollSection{offset, Rect{x, top - 2, w, shown * 20.0}, 20, false};
    thumb(CGRect(x, top - 2, w, shown * 20.0), shown, count, offset, false);
    double ry = top;
    for (int i = offset; i < count && i < offset + shown; ++i, ry += 20) {
        const auto& r = list[static_cast<size_t>(i)];
        text(r.name, CGRect(x + 4, ry + 2, 88, 14), 11, toColor(Theme::accent(3)), TextAlignment::right, false, false);
        text(r.value, CGRect(x + 96, ry, w - 96, 18), 15, toColor(r.colour), TextAlignment::left, false, false);
    }
    // One row is kept even in a very low pane and can reach down to the buttons. They are then
    // left out, and their click areas with them.
    if (bottom - ry < 4) return;
    const CGRect rects[3] = {third < 150 ? CGRect(x, bottom, w, 26) : CGRect(x, bottom, third, 26),
                             third < 150 ? CGRect(x, bottom + 34, w, 26) : CGRect(x + third + 10, bottom, third, 26),
                             third < 150 ? CGRect(x, bottom + 68, w, 26) : CGRect(x + 2 * (third + 10), bottom, third, 26)};
    // The handlers take copies, as `sel` may no longer be valid at the click. Revealing and
    // copying therefore act on the session that was drawn, while ending looks the agent up again
    // by pid.
    const int64_t pid = sel->record.pid;
    const std::string session = sel->record.sessionId;
    const auto transcript = sel->record.transcriptPath(Paths::home());
    Skin::current().pill(*this, "REVEAL TRANSCRIPT", rects[0], toColor(Theme::accent(1)), false);
    // The pill is drawn even without a transcript path, and a click on it then does nothing.
    hits.emplace_back(rects[0], [transcript] {
        // The file manager opens the transcript's folder (the simulated desk records it).
        if (transcript) URLOpener::open("file://" + Paths::parent(*transcript));
    });
    Skin::current().pill(*this, "COPY SESSION ID", rects[1], toColor(Theme::accent(1)), false);
    hits.emplace_back(rects[1], [session] {
        Pasteboard& board = Pasteboard::general();
        board.clearContents();
        board.setString(session);
    });
    Skin::current().pill(*this, "END\u2026", rects[2], toColor(p.alert), false);
    hits.emplace_back(rects[2], weakly([pid](BridgeView& b) {
                          for (const auto& a : b.agents_)
                              if (a.record.pid == pid && b.onEnd) return b.onEnd(a);
                      }));
}

}  // namespace vorn
