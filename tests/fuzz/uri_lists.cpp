// libFuzzer target for file lists other X programs give (text/uri-list on the clipboard and in drops):
// any bytes give a list or a refusal, and a list taken onto a pasteboard gives its paths, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SelectionTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* target : {"text/uri-list", "STRING"}) {
        auto item = vorn::SelectionTargets::item(target, bytes);
        if (!item) continue;
        vorn::Pasteboard board("fuzz");
        board.setData(item->second, item->first);
        (void)board.fileURLPaths();
        (void)vorn::SelectionTargets::latin1FromUtf8(item->second);
    }
    return 0;
}
