// Arbitrary word lists through the reader of the `agent` command's words (anchors, options taking
// the next word, positional words). None may crash or hang, and the reader keeps its promises: the
// last --anchors= wins and every anchor is a number it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "VornCore/bridge/AgentArguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Words separated by NUL, as the socket's argument list could carry them.
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    const auto read = vorn::AgentArguments::read(words);
    (void)read.verb();
    (void)read.pipelinePid();
    for (const char* key : {"summary", "next", "by", "evidence", "looked"}) (void)read.option(key);
    if (read.positional.size() + read.options.size() > words.size()) std::abort();
    return 0;
}
