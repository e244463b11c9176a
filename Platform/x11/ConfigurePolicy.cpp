/*
 * Works from its arguments alone, with no state kept, to settle what a client's request yields and
 * whether a notify is still news.
 */
#include "Platform/x11/ConfigurePolicy.h"

namespace vorn::x11 {

ConfigureDecision decideConfigure(const ClientPlacement& client, CGRect current, const ConfigureRequest& request,
                                  const SizeHints& hints) {
    CGRect asked(request.x.value_or(current.minX()), request.y.value_or(current.minY()),
                 request.width.value_or(current.width()), request.height.value_or(current.height()));
    ConfigureDecision d;
    if (!client.managed) {
        d.grant = true;
        d.frame = asked;
        return d;
    }
    if (client.fullScreen || (client.placed && !client.floats)) {
        d.frame = current;
        return d;
    }
    d.grant = true;
    // A request for x or y alone bypasses the hints, so a plain move is not reported as a resize.
    d.frame = CGRect(asked.origin, (request.width || request.height) ? hints.fit(asked.size) : current.size);
    d.moved = d.frame.origin != current.origin;
    d.resized = d.frame.size != current.size;
    return d;
}

bool notifyIsCurrent(uint32_t notifySequence, uint32_t frameRequest) {
    // 2 against 0xFFFFFFFE gives 4, current across the wrap; 5 against 7 gives -2.
    return int32_t(notifySequence - frameRequest) >= 0;
}

}  // namespace vorn::x11
