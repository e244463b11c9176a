/*
 * Delays and merges export requests on the run loop, then writes the source's text to the file.
 * `layoutWrite_` holds the pending timer, with 0 meaning none, and both the delayed and the
 * immediate path end in `exportNow`, which clears it.
 */
#include "Vorn/desk/LayoutExporter.h"

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/desk/StateStore.h"

namespace vorn {

LayoutExporter::LayoutExporter(RunLoop& loop, std::string path, Source source)
    : loop_(loop), path_(std::move(path)), source_(std::move(source)) {}

// The token is cleared as well as the timer cancelled, so a callback that still runs does not
// touch the destroyed exporter.
LayoutExporter::~LayoutExporter() {
    *alive_ = false;
    if (layoutWrite_) loop_.cancel(layoutWrite_);
}

std::string LayoutExporter::defaultPath() { return Paths::join(Paths::parent(StateStore::url()), "layout.json"); }

void LayoutExporter::writeLayoutJSON() {
    if (layoutWrite_) return;
    // The callback holds the token weakly and tests it before using `this`.
    std::weak_ptr<bool> alive = alive_;
    layoutWrite_ = loop_.after(delay, [this, alive] {
        auto token = alive.lock();
        if (!token || !*token) return;
        exportNow();
    });
}

void LayoutExporter::writeNow() {
    if (layoutWrite_) loop_.cancel(layoutWrite_);
    exportNow();
}

void LayoutExporter::exportNow() {
    // Cleared first, so that a redraw during the export asks for the next one.
    layoutWrite_ = 0;
    if (!source_) return;
    std::string text = source_().text();
    // A failed write is not counted and not retried; the next request writes again.
    if (writeFileAtomically(path_, text)) ++writes_;
}

// Reads the file as last written; call `writeNow` first when the answer must be current.
nlohmann::json LayoutExporter::cliLayout() const {
    auto text = readWholeFile(path_);
    if (!text) return nlohmann::json::object();
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return nlohmann::json::object();
    return value;
}

}  // namespace vorn
