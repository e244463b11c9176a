// libFuzzer target for the configuration file reader: any bytes give a table or a refusal, never a
// crash or a hang; a refusal always names a line of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/config/TOML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = vorn::TOML::parse(text);
    if (!result) {
        long lines = 1;
        for (char c : text) lines += c == '\n';
        if (result.error().line < 1 || result.error().line > lines) std::abort();
    }
    return 0;
}
