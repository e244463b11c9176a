// The clipboard strip above the prompt field: what Command-V would paste, shown while the field is
// being edited and for four seconds after the clipboard changes, its age kept up every tick.
#include "Vorn/agenttile/ClipStrip.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/ui/Pasteboard.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/ClipVibe.h"

namespace vorn {

ClipStrip::ClipStrip(LinkTile& tile) : tile_(tile), count_(Pasteboard::general().changeCount()) {}

void ClipStrip::refreshClip() {
    Pasteboard& board = Pasteboard::general();
    const auto now = std::chrono::system_clock::now();
    if (board.changeCount() != count_) {
        count_ = board.changeCount();
        changedAt = now;
        showUntil = now + std::chrono::seconds(4);
    }
    const bool shown = tile_.hailField->isEditing() || now < showUntil;
    if (shown == tile_.clipStrip->isHidden()) {
        tile_.clipStrip->setHidden(!shown);
        tile_.layoutHail();
        tile_.layoutStream(!tile_.live->isHidden());
    }
    if (!shown) return;
    const auto vibe = ClipVibe::read(board.string(), board.types(), board.string(std::string(ClipVibe::chromeSourceType)),
                                     changedAt, now);
    tile_.clipStrip->setStringValue("  " + vibe.line);
    tile_.clipStrip->font = Theme::display(11);
    const SRGBColour amber{1.0, 176.0 / 255.0, 0.0, 1.0};
    tile_.clipStrip->textColor = vibe.suspect ? toColor(amber) : toColor(Theme::palette().text).withAlpha(0.75);
    tile_.clipStrip->drawsBackground = true;
    tile_.clipStrip->backgroundColor = vibe.suspect ? toColor(amber).withAlpha(0.14) : toColor(Theme::palette().panel).withAlpha(0.45);
    tile_.clipStrip->setNeedsDisplay();
}

}  // namespace vorn
