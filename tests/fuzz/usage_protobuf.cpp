// Fuzz target: the protocol-buffer walker and the Antigravity credit unpacking. Raw bytes go to the
// walker; the same bytes as stored text go through the Base64 layers; nothing may crash, hang or
// read past the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "VornCore/usage/AntigravityCredits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& field : vorn::AntigravityCredits::protoFields(bytes))
        if (field.fieldType == 2) (void)vorn::AntigravityCredits::protoFields(field.bytes);
    (void)vorn::AntigravityCredits::status(std::string(bytes), 10.0);
    return 0;
}
