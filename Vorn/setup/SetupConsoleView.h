#pragma once
// The setup console's card: header, section, the setup rows (state, title, wrapped detail and the
// due row's button), the note, the pairing shape and the OPEN MESSAGES button. The rows sit in a slot
// between the section and the note (at least 60 points high); when they are taller than the slot the
// wheel scrolls them and a thin scroller shows where they are. Flipped.
#include <functional>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

class SetupConsole;

class SetupConsoleView : public View {
public:
    explicit SetupConsoleView(SetupConsole& console) : console_(&console) {}
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;
    void detach() { console_ = nullptr; }

    // The rows' slot in the card, and how far its rows are scrolled (0: the first row at its top).
    CGRect rowsSlot() const;
    double rowsOffset() const { return offset_; }
    // The height of all rows at the card's width.
    double rowsHeight() const;

    // Where the last drawing put each row's button (by row index; empty rects for rows without one)
    // and the OPEN MESSAGES button.
    std::vector<CGRect> rowButtons;
    CGRect openButton;

private:
    // Keeps the offset within the rows, as the slot or the rows change.
    void clampOffset();
    SetupConsole* console_;
    double offset_ = 0;
};

}  // namespace vorn
