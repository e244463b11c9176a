#include "Vorn/agenttile/StreamView.h"

#include "Platform/ui/Cursor.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

using AgentStream::Kind;

SRGBColour StreamView::colour(const AgentStream::Item& item) {
    const Palette& p = Theme::palette();
    switch (item.kind) {
        case Kind::hail: return Theme::accent(3);
        case Kind::says: return Theme::accent(1);
        case Kind::tool:
            if (item.failed) return p.alert;
            if (item.open) return p.primary;
            return p.primary.blended(0.45, TileDrawing::band());
        case Kind::ask: return TileDrawing::amber;
        case Kind::fault: return p.alert;
        case Kind::cmd: return Theme::accent(0);
    }
    return p.text;
}

std::string StreamView::text(const AgentStream::Item& item, bool withResult) {
    if (item.handback) return item.handback->report;
    std::string out = item.kind == Kind::tool || item.kind == Kind::cmd ? item.tag + " · " + item.text : item.text;
    if (withResult && item.detail) out += "\n" + *item.detail;
    if (item.kind == Kind::ask && !item.options.empty()) {
        out += "\n";
        for (std::size_t i = 0; i < item.options.size(); ++i)
            out += (i ? "\n" : "") + std::to_string(i + 1) + ". " + item.options[i];
    }
    return out;
}

void StreamView::copyText(const MenuItem& item) {
    const auto* text = std::any_cast<std::string>(&item.representedObject);
    if (!text) return;
    Pasteboard& board = Pasteboard::general();
    board.clearContents();
    board.setString(*text);
}

void StreamView::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
    if (overLink) overLink = false;
}

}  // namespace vorn
