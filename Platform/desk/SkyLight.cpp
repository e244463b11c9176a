/*
 * Plays the part of a dynamically loaded framework inside the process. Opening the path gives a
 * handle, the handle and a name give a function pointer, and those functions build a query, copy
 * it into an iterator, advance that and read the current entry. Capabilities are asked again at
 * opening, lookup, query and copy, so a later stage can fail although an earlier one succeeded.
 */
#include "Platform/desk/SkyLight.h"

#include <utility>

#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn {

// Holds just the requested numbers. The windows are looked up when the iterator is made, so one
// that closes in between drops out.
struct SLSWindowQuery {
    std::vector<int32_t> windows;
};

// Number and corner size are copied in when the iterator is made, so later changes to a window do
// not show.
struct SLSWindowIterator {
    std::vector<std::pair<uint32_t, CGSize>> entries;
    size_t next = 0;  // entries[next - 1] is current once advanced
};

namespace {

// The address handed out as the framework's handle; only its identity matters.
int gSkyLightHandle = 0;
constexpr int32_t kMainConnection = 0x1b03;

int32_t mainConnectionID() { return kMainConnection; }

bool skyLightOffered() {
    auto capabilities = SystemCapabilities::current();
    return capabilities && capabilities->skyLight();
}

// A refusal set for the iterator stage passes here and appears only in copyWindows.
SLSWindowQueryRef queryWindows(int32_t connection, const std::vector<int32_t>& windows, int32_t) {
    auto capabilities = SystemCapabilities::current();
    if (connection != kMainConnection || !capabilities ||
        capabilities->skyLightRefusal() == SystemCapabilities::SkyLightRefusal::query)
        return nullptr;
    return std::make_shared<SLSWindowQuery>(SLSWindowQuery{windows});
}

SLSWindowIteratorRef copyWindows(const SLSWindowQueryRef& query) {
    auto system = WindowSystem::current();
    auto capabilities = SystemCapabilities::current();
    if (!query || !capabilities || capabilities->skyLightRefusal() == SystemCapabilities::SkyLightRefusal::iterator)
        return nullptr;
    auto it = std::make_shared<SLSWindowIterator>();
    // Windows the server does not know are left out, as the real query leaves them out.
    for (int32_t n : query->windows)
        if (auto w = system->window(static_cast<uint32_t>(n))) it->entries.emplace_back(w->number, w->cornerSize);
    return it;
}

// Must succeed once before the first read. With two entries the calls give true, true, false; the
// last leaves `next` at 2, so the readers go on answering the second entry.
bool iteratorAdvance(const SLSWindowIteratorRef& it) {
    if (!it || it->next >= it->entries.size()) return false;
    ++it->next;
    return true;
}

// 0 before the first advance, when there is no current entry and `next - 1` would wrap round.
uint32_t iteratorWindowID(const SLSWindowIteratorRef& it) {
    if (!it || it->next == 0) return 0;
    return it->entries[it->next - 1].first;
}

CGSize iteratorRadii(const SLSWindowIteratorRef& it) {
    if (!it || it->next == 0) return CGSize{0, 0};
    return it->entries[it->next - 1].second;
}

}  // namespace

void* openPrivateFramework(const std::string& path) {
    if (path != kSkyLightPath || !skyLightOffered()) return nullptr;
    return &gSkyLightHandle;
}

// A handle obtained earlier stops resolving names once the framework is switched off. The returned
// pointer carries no signature, so a function changed above needs the same change in its type
// alias in the header, or calls through the cast are undefined.
void* lookupPrivateSymbol(void* handle, const std::string& symbol) {
    if (handle != &gSkyLightHandle || !skyLightOffered()) return nullptr;
    if (symbol == "SLSMainConnectionID") return reinterpret_cast<void*>(&mainConnectionID);
    if (symbol == "SLSWindowQueryWindows") return reinterpret_cast<void*>(&queryWindows);
    if (symbol == "SLSWindowQueryResultCopyWindows") return reinterpret_cast<void*>(&copyWindows);
    if (symbol == "SLSWindowIteratorAdvance") return reinterpret_cast<void*>(&iteratorAdvance);
    if (symbol == "SLSWindowIteratorGetWindowID") return reinterpret_cast<void*>(&iteratorWindowID);
    if (symbol == "SLSWindowIteratorGetResolvedCornerRadii") return reinterpret_cast<void*>(&iteratorRadii);
    return nullptr;
}

}  // namespace vorn
