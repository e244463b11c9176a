// Arbitrary bytes as the messages provider's subscription stream, cut into reads where the first bytes
// say, and as a failed run's output: the line reader, its decoders and the failure text must never
// crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VornCore/messages/MessagesVerbs.h"
#include "VornCore/messages/SubscriptionBatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    vorn::SubscriptionBatch reader;
    size_t at = 0;
    size_t step = size > 0 ? 1 + data[0] % 17 : 1;
    while (at < text.size()) {
        reader.take(text.substr(at, step));
        at += step;
        step = 1 + (step * 7 + 3) % 23;
    }
    reader.finish();
    vorn::MessagesVerbs::failureText("threads", size > 1 ? data[1] : 0, text);
    vorn::MessagesVerbs::programWord(text);
    vorn::MessagesVerbs::sourceOf(text);
    return 0;
}
