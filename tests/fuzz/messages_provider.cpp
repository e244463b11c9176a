// Arbitrary bytes through every reader of the messages provider's and the messages service's
// answers: the answer decoders, the subscription's event lines and the setup model's decoders, and
// the element rules on whatever JSON the bytes make. None may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "VornCore/messages/MessagesDisplay.h"
#include "VornCore/messages/MessagesProvider.h"
#include "VornCore/messages/MessagesSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace P = vorn::MessagesProvider;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto threads = P::threads(text)) {
        for (const auto& t : *threads) {
            t.isUnread(0);
            t.initials();
        }
        P::switcherSources(P::health(text), *threads, {});
    }
    if (auto page = P::page(text)) {
        P::rows(page->messages, 0, 1.7e9, {});
        P::merge(page->messages, page->messages);
        for (const auto& m : page->messages) {
            P::delivery(m.status);
            P::sendLength(m.text);
            P::applyingMine("👍", m.reactions);
        }
    }
    P::searchHits(text);
    P::sendID(text);
    P::sendStatus(text);
    P::typing(text);
    P::event(text);
    P::notification(text);
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded()) {
        P::button(json);
        P::media(json);
        P::hexColour(json);
        P::bytesID(json);
    }
    P::isEmoji(text);
    P::matchRanges(text.substr(0, 8), text);
    vorn::MessagesSetup::rows(true, vorn::MessagesSetup::status(text), false);
    vorn::MessagesSetup::pairEvent(text);
    vorn::MessagesSetup::stepOK(text);
    return 0;
}
