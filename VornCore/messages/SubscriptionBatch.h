#pragma once
// The subscription stream read chunk by chunk: bytes are kept until their line ends, so a line (or a
// character) cut by a read boundary still arrives whole; each chunk's complete lines become one batch
// of typing changes and events. Pure.
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class SubscriptionBatch {
public:
    // A line longer than this is dropped whole rather than kept growing.
    static constexpr size_t maxLine = 1u << 20;

    struct Batch {
        std::vector<MessagesProvider::Typing> typing;
        std::vector<MessagesProvider::Event> events;  // without "typing"
        bool empty() const { return typing.empty() && events.empty(); }
    };

    // Takes the next chunk; answers what its completed lines hold.
    Batch take(std::string_view chunk);
    // The end of the stream: a last line without its line feed.
    Batch finish();

private:
    Batch decode(std::string_view line, Batch into) const;
    std::string carry_;
    bool skipping_ = false;  // inside an overlong line, until its end
};

}  // namespace vorn
