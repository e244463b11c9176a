/*
 * Copies the window server's untyped dictionaries into typed entries in the server's order. An
 * entry that is no dictionary is skipped, so the result can be shorter than the list.
 */
#include "Vorn/windows/ListedWindows.h"

namespace vorn {

std::optional<std::vector<ListedWindow>> listedWindows(CGWindowListOption option) {
    auto list = CGWindowListCopyWindowInfo(option, kCGNullWindowID);
    if (!list) return std::nullopt;
    std::vector<ListedWindow> out;
    out.reserve(list->size());
    for (const CFValue& entry : *list) {
        const CFDictionary* info = entry.dictionary();
        if (!info) continue;
        ListedWindow w;
        auto field = [info](const char* key) -> const CFValue* {
            auto it = info->find(key);
            return it == info->end() ? nullptr : &it->second;
        };
        // Checked as a 64-bit value first: -1 or 4294967296 would wrap to another window's number
        // when narrowed to 32 bits, so such a number is not stored.
        if (auto* v = field(kCGWindowNumber))
            if (auto n = v->integer(); n && *n >= 0 && *n <= int64_t(UINT32_MAX)) w.number = uint32_t(*n);
        if (auto* v = field(kCGWindowLayer)) w.layer = v->integer();
        if (auto* v = field(kCGWindowAlpha)) w.alpha = v->number();
        if (auto* v = field(kCGWindowBounds))
            if (auto r = CGRectMakeWithDictionaryRepresentation(*v))
                w.bounds = Rect{r->origin.x, r->origin.y, r->size.width, r->size.height};
        if (auto* v = field(kCGWindowOwnerName); v && v->string()) w.owner = *v->string();
        if (auto* v = field(kCGWindowName); v && v->string()) w.name = *v->string();
        // An owner process that cannot be read becomes 0, unlike the optional fields above.
        if (auto* v = field(kCGWindowOwnerPID)) w.pid = v->integer().value_or(0);
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace vorn
