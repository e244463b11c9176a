// Slash commands in the prompt line: the catalogue of the current agent's tool version and folder,
// loaded off the main thread once per key (a result for a key no longer wanted is dropped), and the
// menu above the field that filters it as the user types.
#include "Vorn/agenttile/SlashLine.h"

#include <algorithm>

#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/TileMotion.h"

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkCard.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/SlashMenu.h"
#include "Vorn/agenttile/SlashSources.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {

namespace {

// The last bytes of a file as text (invalid UTF-8 repaired); none when it cannot be read.
std::optional<std::string> fileTail(const std::string& path, uint64_t bytes) {
    auto file = ReadOnlyFile::at(path);
    if (!file) return std::nullopt;
    const uint64_t size = file->size().value_or(0);
    std::string out;
    file->readAt(size > bytes ? size - bytes : 0, size_t(std::min<uint64_t>(size, bytes)), out);
    return UnicodeText::sanitized(std::move(out));
}

}  // namespace

void SlashLine::loadSlashIfNeeded() {
    auto* tab = tile_.currentTab();
    if (!tab || tab->remote) return;
    auto rec = tile_.record(tab->pid);
    if (!rec) return;
    std::string version = "current";
    if (auto path = rec->transcriptPath(Paths::home()))
        if (auto tail = fileTail(*path, 65536))
            if (auto v = AgentStream::metaFromRows(AgentStream::shownRows(*tail)).version) version = *v;
    const std::string key = version + "|" + rec->cwd;
    if (key == loadedFor_) return;
    loadedFor_ = key;
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    auto poster = RunLoop::main().poster();
    const std::string cwd = rec->cwd;
    Background::run("vorn.link.slash", [weak, poster, key, version, cwd] {
        auto commands = std::make_shared<std::vector<SlashCommand>>(SlashSources::load(version, cwd));
        poster.post([weak, key, commands] {
            auto t = weak.lock();
            if (!t || t->slashLine().loadedFor_ != key) return;
            t->slashLine().commands = *commands;
            t->slashLine().updateSlash();
        });
    });
}

void SlashLine::updateSlash() {
    const std::string text = tile_.hailText();
    if (!UnicodeText::startsWith(text, "/") || text.find(' ') != std::string::npos || !tile_.validCurrent()) {
        tile_.slashMenu->setHidden(true);
        return;
    }
    loadSlashIfNeeded();
    auto matches = SlashCatalog::match(text.substr(1), commands, 8);
    if (matches.empty()) {
        tile_.slashMenu->setHidden(true);
        return;
    }
    if (matches != tile_.slashMenu->items) tile_.slashMenu->sel = 0;
    tile_.slashMenu->items = std::move(matches);
    tile_.slashMenu->setNeedsDisplay();
    placeSlashMenu();
    tile_.slashMenu->removeFromSuperview();
    tile_.card->addSubview(tile_.slashMenu);
    if (tile_.slashMenu->isHidden()) {
        tile_.slashMenu->setAlphaValue(0);
        tile_.slashMenu->setHidden(false);
        TileMotion::fadeAlpha(*tile_.slashMenu, 1, 0.18, "show");
    }
}

// The slash menu stands above the prompt field and above the strips shown over it (the clipboard
// line, the review tray, the queued badge), so that it hides none of them.
void SlashLine::placeSlashMenu() {
    const CGRect field = tile_.hailField->frame();
    double bottom = field.minY();
    for (const View* strip : {static_cast<const View*>(tile_.clipStrip.get()), static_cast<const View*>(tile_.reviewTray.get()),
                              static_cast<const View*>(tile_.hailBadge.get())})
        if (strip && !strip->isHidden()) bottom = std::min(bottom, strip->frame().minY());
    const double height = 26.0 * double(tile_.slashMenu->items.size()) + 8;
    tile_.slashMenu->setFrame(CGRect(field.minX() - 8, bottom - height - 6, std::min(tile_.card->bounds().width() - field.minX() - 8, 560.0), height));
}

std::optional<SlashCommand> SlashLine::command(const std::string& name) const {
    for (const auto& c : commands)
        if (c.name == name || std::find(c.aliases.begin(), c.aliases.end(), name) != c.aliases.end()) return c;
    return std::nullopt;
}

}  // namespace vorn
