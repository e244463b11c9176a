// libFuzzer target for what the voice tool reads from outside: a WAV file given with --input, and its
// command line (the bytes split at NUL into arguments). Any bytes give samples or a refusal, never a
// crash or a read past the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gorb/Arguments.h"
#include "gorb/SoundInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)gorb::decodeWav(bytes);
    std::vector<std::string> args;
    size_t at = 0;
    while (at <= bytes.size() && args.size() < 64) {
        size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    (void)gorb::parse(args);
    return 0;
}
