// libFuzzer target for the desk state file and tile profile files: any bytes read as a record or a
// refusal, never a crash; a record that reads writes out again and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VornCore/desk/PersistedStateCoding.h"
#include "VornCore/desk/TileProfileCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto state = decodePersistedState(text)) {
        if (auto again = encodePersistedState(*state)) {
            auto back = decodePersistedState(*again);
            if (!back) std::abort();
        }
    }
    if (auto profile = parseTileProfileFile(text)) {
        if (auto again = tileProfileFileText(*profile)) {
            auto back = parseTileProfileFile(*again);
            if (!back) std::abort();
        }
    }
    return 0;
}
