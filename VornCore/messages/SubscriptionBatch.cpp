/*
 * Cuts a byte stream at line feeds and decodes finished lines into typing changes and events, with
 * the unfinished tail held in carry_ between take calls until finish decodes it and resets the
 * state.
 */
#include "VornCore/messages/SubscriptionBatch.h"

namespace vorn {

SubscriptionBatch::Batch SubscriptionBatch::decode(std::string_view line, Batch into) const {
    if (line.empty()) return into;
    if (auto t = MessagesProvider::typing(line)) into.typing.push_back(*t);
    if (auto e = MessagesProvider::event(line); e && e->name != "typing") into.events.push_back(*e);
    return into;
}

SubscriptionBatch::Batch SubscriptionBatch::take(std::string_view chunk) {
    Batch batch;
    size_t start = 0;
    for (size_t nl; (nl = chunk.find('\n', start)) != std::string_view::npos; start = nl + 1) {
        // This line feed ends the overlong line, so its remainder is thrown away and decoding
        // resumes with the next line.
        if (skipping_) {
            skipping_ = false;
            continue;
        }
        // A line lying whole in the chunk is decoded without being copied into carry_.
        if (carry_.empty()) {
            batch = decode(chunk.substr(start, nl - start), std::move(batch));
        } else {
            carry_.append(chunk.substr(start, nl - start));
            batch = decode(carry_, std::move(batch));
            carry_.clear();
        }
    }
    if (!skipping_) carry_.append(chunk.substr(start));
    if (carry_.size() > maxLine) {
        carry_.clear();
        skipping_ = true;
    }
    return batch;
}

SubscriptionBatch::Batch SubscriptionBatch::finish() {
    Batch batch = skipping_ ? Batch{} : decode(carry_, {});
    carry_.clear();
    skipping_ = false;
    return batch;
}

}  // namespace vorn
