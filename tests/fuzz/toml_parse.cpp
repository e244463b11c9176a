// libFuzzer target for the configuration file reader: any bytes give a table or a refusal, never a
// crash or a hang; a refusal always names a line of the text. Accepted tables go through the model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VornCore/config/TOML.h"
#include "VornCore/config/VornConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = vorn::TOML::parse(text);
    if (result) {
        // Whatever the reader accepts, the model checks without failing hard.
        auto config = vorn::VornConfig::map(*result);
        if (!config && config.error().line != 0) std::abort();
    } else {
        long lines = 1;
        for (char c : text) lines += c == '\n';
        if (result.error().line < 1 || result.error().line > lines) std::abort();
    }
    return 0;
}
