#pragma once
// The setup console's card: header, section, the setup rows (state, title, wrapped detail and the
// due row's button), the note, the pairing shape and the OPEN MESSAGES button. Flipped.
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
    void detach() { console_ = nullptr; }

    // Where the last drawing put each row's button (by row index; empty rects for rows without one)
    // and the OPEN MESSAGES button.
    std::vector<CGRect> rowButtons;
    CGRect openButton;

private:
    SetupConsole* console_;
};

}  // namespace vorn
