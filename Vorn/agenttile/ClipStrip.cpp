// The clipboard strip above the prompt field: what Command-V would paste, shown while the field is
// being edited and for four seconds after the clipboard changes, its age kept up every tick.
#include "Vorn/agenttile/LinkTile.h"

#include "Platform/ui/Pasteboard.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/ClipVibe.h"

namespace vorn {

void LinkTile::refreshClip() {
    Pasteboard& board = Pasteboard::general();
    const auto now = std::chrono::system_clock::now();
    if (board.changeCount() != clipCount) {
        clipCount = board.changeCount();
        clipChangedAt = now;
        clipShowUntil = now + std::chrono::seconds(4);
    }
    const bool shown = hailField->isEditing() || now < clipShowUntil;
    if (shown == clipStrip->isHidden()) {
        clipStrip->setHidden(!shown);
        layoutHail();
        layoutStream(!live->isHidden());
    }
    if (!shown) return;
    const auto vibe = ClipVibe::read(board.string(), board.types(), board.string(std::string(ClipVibe::chromeSourceType)),
                                     clipChangedAt, now);
    clipStrip->setStringValue("  " + vibe.line);
    clipStrip->font = Theme::display(11);
    const SRGBColour amber{1.0, 176.0 / 255.0, 0.0, 1.0};
    clipStrip->textColor = vibe.suspect ? toColor(amber) : toColor(Theme::palette().text).withAlpha(0.75);
    clipStrip->drawsBackground = true;
    clipStrip->backgroundColor = vibe.suspect ? toColor(amber).withAlpha(0.14) : toColor(Theme::palette().panel).withAlpha(0.45);
    clipStrip->setNeedsDisplay();
}

}  // namespace vorn
