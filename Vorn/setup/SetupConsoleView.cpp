/*
 * Paints the card and turns clicks and wheel movement into calls on the console. Drawing also
 * records where the buttons landed, and mouseDown tests against those rectangles, so a click is
 * judged by the last picture drawn. rowsSlot and rowsHeight derive the geometry from the console's
 * current state, and clampOffset uses both to hold the scroll position in range. The console
 * pointer is not owned; once detach has cleared it, drawing paints the background alone and clicks
 * do nothing.
 */
#include "Vorn/setup/SetupConsoleView.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"
#include "Vorn/setup/SetupConsole.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

using StepState = MessagesSetup::StepState;
using Kind = MessagesSetup::Row::Action::Kind;

Color alpha(SRGBColour c, double a) { return Color::rgb(c.r, c.g, c.b, a); }

TextLayout::Options wrapped(double width) {
    TextLayout::Options o;
    o.width = width;
    o.wraps = true;
    return o;
}

// While a step runs, only the run button changes its caption, to an ellipsis; the others keep
// theirs and are merely dimmed by draw.
std::string buttonTitle(Kind kind, bool busy) {
    switch (kind) {
    case Kind::install: return "INSTALL";
    case Kind::signIn: return "SIGN IN";
    case Kind::run: return busy ? "\u2026" : "RUN";
    case Kind::none: return "";
    }
    return "";
}

// A row: its title line and wrapped detail, at least as high as its button.
double rowHeight(const TextLayout& detail) { return std::max(22 + std::ceil(detail.size().height), 30.0); }

}  // namespace

void SetupConsoleView::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    ctx.setFillColor(toColor(palette.ground));
    ctx.fill(Path::roundedRect(bounds(), 12));
    // Both hit areas are emptied before the console check, so a detached card keeps no button from
    // an earlier drawing.
    rowButtons.clear();
    openButton = CGRect();
    if (!console_) return;
    const SetupConsole& c = *console_;
    const double W = bounds().width(), H = bounds().height();
    TextLayout::Options line;
    line.truncation = TextTruncation::end;
    line.width = W / 2;
    drawText(ctx, AttributedString("SETUP", TextAttributes(Theme::display(17), toColor(Theme::accent(3)), 1.3)),
             CGRect(14, 8, W / 2, 24), line);
    line.width = 300;
    drawText(ctx, AttributedString("MESSAGES", TextAttributes(Theme::display(16), toColor(Theme::accent(1)), 1.2)),
             CGRect(24, 44, 300, 22), line);

    // The pairing shape takes the bottom 80 points, 72 for its line and 8 beneath. rowsSlot
    // reserves the same figure, so the two must change together.
    const double E = c.shape ? 80 : 0;
    // Text starts at 108 and the button at W - 120, which leaves a 20-point gap: a card 560 wide
    // gives 312 points of detail, ending at 420, with the button at 440. rowsHeight repeats this
    // formula and must agree.
    const double detailWidth = std::max(W - 48 - 200, 200.0);
    const CGRect slot = rowsSlot();
    clampOffset();
    ctx.saveGState();
    ctx.clipToRect(slot);
    double y = slot.minY() - offset_;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const auto& row = c.rows[i];
        const std::string state = row.state == StepState::done ? "DONE" : row.state == StepState::todo ? "TO DO" : "WAITING";
        const Color stateColour = row.state == StepState::done   ? toColor(Theme::accent(2))
                                  : row.state == StepState::todo ? toColor(palette.primary)
                                                                 : alpha(palette.text, 0.4);
        const Color titleColour = alpha(palette.text, row.state == StepState::blocked ? 0.45 : 1);
        TextLayout detail(AttributedString(row.detail, TextAttributes(Font::system(11.5), alpha(palette.text, 0.7))),
                          wrapped(detailWidth));
        const double height = rowHeight(detail);
        CGRect button;
        // A row wholly outside the slot is not painted, but it is still measured, because its
        // height places the rows after it.
        if (y + height > slot.minY() && y < slot.maxY()) {
            line.width = 72;
            drawText(ctx, AttributedString(state, TextAttributes(Theme::display(12), stateColour)), CGRect(24, y + 2, 72, 16), line);
            line.width = detailWidth;
            drawText(ctx, AttributedString(row.title, TextAttributes(Theme::display(15), titleColour)),
                     CGRect(108, y, detailWidth, 20), line);
            detail.draw(ctx.cairo(), CGPoint(108, y + 22));
            if (row.action.kind != Kind::none) {
                button = CGRect(W - 24 - 96, y, 96, 26);
                ctx.setFillColor(alpha(palette.text, c.busy ? 0.08 : 0.16));
                ctx.fill(Path::roundedRect(button, 6));
                TextLayout::Options centred;
                centred.alignment = TextAlignment::center;
                centred.width = button.width();
                drawText(ctx, AttributedString(buttonTitle(row.action.kind, c.busy),
                                               TextAttributes(Theme::display(13), alpha(palette.text, c.busy ? 0.4 : 1))),
                         CGRect(button.minX(), button.minY() + 5, button.width(), 18), centred);
                // Only the part inside the slot takes clicks.
                button = button.intersection(slot);
            }
        }
        // Pushed for every row, painted or not, so that a position in rowButtons stays the row
        // index rowAction expects.
        rowButtons.push_back(button);
        y += height + 10;
    }
    // The clip has to end here: the scroller sits at W - 14, right of the slot's edge at W - 24,
    // and would be cut away.
    ctx.restoreGState();
    // The scroller shows only while the rows overflow their slot.
    const double total = rowsHeight();
    if (total > slot.height()) {
        // The knob is to the slot as the slot is to all rows, but never under 20 points. With a
        // slot of 300 and rows of 400 it is 225 high and travels 75, so an offset of 50 out of 100
        // puts it 37.5 down.
        const double knob = std::max(slot.height() * slot.height() / total, 20.0);
        const double travel = slot.height() - knob;
        const double at = slot.minY() + travel * offset_ / (total - slot.height());
        ctx.setFillColor(alpha(palette.text, 0.3));
        ctx.fill(Path::roundedRect(CGRect(W - 24 + 10, at, 4, knob), 2));
    }

    if (!c.note.empty()) {
        // Beside the OPEN MESSAGES button the note ends at W - 194, ten points short of it.
        const double noteWidth = W - 48 - (c.openVisible ? 170 : 0);
        drawText(ctx, AttributedString(c.note, TextAttributes(Font::system(12), alpha(palette.text, 0.85))),
                 CGRect(24, H - E - 8 - 56, noteWidth, 56), wrapped(noteWidth));
    }
    if (c.openVisible) {
        openButton = CGRect(W - 184, H - E - 22 - 30, 160, 30);
        ctx.setFillColor(toColor(Theme::accent(0)));
        ctx.fill(Path::roundedRect(openButton, 8));
        TextLayout::Options centred;
        centred.alignment = TextAlignment::center;
        centred.width = openButton.width();
        drawText(ctx, AttributedString("OPEN MESSAGES", TextAttributes(Theme::display(14), toColor(Theme::ink(Theme::accent(0))))),
                 CGRect(openButton.minX(), openButton.minY() + 6, openButton.width(), 18), centred);
    }
    if (c.shape) {
        TextLayout::Options centred;
        centred.alignment = TextAlignment::center;
        centred.width = W;
        drawText(ctx, AttributedString(*c.shape, TextAttributes(Theme::display(64), toColor(palette.primary))),
                 CGRect(0, H - 8 - 72, W, 72), centred);
    }
}

CGRect SetupConsoleView::rowsSlot() const {
    const double W = bounds().width(), H = bounds().height();
    const double E = console_ && console_->shape ? 80 : 0;
    const double D = console_ && (!console_->note.empty() || console_->openVisible) ? 56 : 0;
    const double below = E + 16 + D;
    // Measured up from the bottom edge: a card 400 high with neither shape nor note gets 304
    // points starting at 80; with both, 168, still starting at 80. Once the 60-point minimum
    // applies, the slot's top moves above 80 instead.
    const double height = std::max(H - 80 - below, 60.0);
    return CGRect(24, H - below - height, std::max(W - 48, 0.0), height);
}

double SetupConsoleView::rowsHeight() const {
    if (!console_ || console_->rows.empty()) return 0;
    const double detailWidth = std::max(bounds().width() - 48 - 200, 200.0);
    double total = 0;
    for (const auto& row : console_->rows) {
        // Only the size matters here, so any colour will do, but font and width must match those
        // in draw or the scroll range will be off.
        TextLayout detail(AttributedString(row.detail, TextAttributes(Font::system(11.5), Color::black())), wrapped(detailWidth));
        total += rowHeight(detail) + 10;
    }
    // The last row has no gap after it: heights of 40 and 30 add up to 80, not 90.
    return total - 10;
}

// The upper bound is held at zero because std::clamp needs it no lower than the lower one; rows
// shorter than the slot therefore always rest at 0.
void SetupConsoleView::clampOffset() { offset_ = std::clamp(offset_, 0.0, std::max(0.0, rowsHeight() - rowsSlot().height())); }

void SetupConsoleView::scrollWheel(const Event& e) {
    if (!rowsSlot().contains(convertFromWindow(e.locationInWindow))) return;
    offset_ -= e.scrollingDeltaY;
    clampOffset();
    setNeedsDisplay();
}

void SetupConsoleView::mouseDown(const Event& e) {
    if (!console_) return;
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (console_->openVisible && openButton.contains(p)) return console_->openMessages();
    for (std::size_t i = 0; i < rowButtons.size(); ++i) {
        if (rowButtons[i].isEmpty() || !rowButtons[i].contains(p)) continue;
        // A press on a row button while a step runs is swallowed, so a second step cannot be
        // started from here.
        if (!console_->busy) console_->rowAction(i);
        return;
    }
}

}  // namespace vorn
