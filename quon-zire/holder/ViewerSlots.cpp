/*
 * Picks which connection gives way when a newcomer needs a place; the choosers return a candidate
 * and close nothing themselves. Both first sample the sockets through note_peer_progress, whose
 * results is_silent and is_idle then judge, so those two are only as fresh as the last sample.
 * Narrower groups of candidates are tried before wider ones, and within a group the oldest goes
 * first.
 */
#include "quon-zire/holder/ViewerSlots.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <functional>

namespace quon {
namespace {

// The first connected viewer in list order (oldest first) other than `newcomer` that passes `test`.
Viewer* oldest(std::list<Viewer>& viewers, const Viewer& newcomer, const std::function<bool(const Viewer&)>& test) {
    // A viewer already gone or closing is passed over, as count_connected no longer counts it and
    // dropping it would free no further place.
    for (Viewer& viewer : viewers)
        if (!viewer.gone && !viewer.closing && &viewer != &newcomer && test(viewer)) return &viewer;
    return nullptr;
}

}  // namespace

std::size_t unread_by_peer(int fd) {
    int unread = 0;
    // A failed query counts as nothing waiting, which note_peer_progress takes for a peer that
    // keeps up.
    if (::ioctl(fd, SIOCOUTQ, &unread) != 0 || unread < 0) return 0;
    return static_cast<std::size_t>(unread);
}

void mark_peer_baseline(Viewer& viewer) {
    viewer.unread_seen = unread_by_peer(viewer.fd);
    viewer.written_seen = viewer.out.written();
}

void note_peer_progress(Viewer& viewer, SlotTime now) {
    // With 500 bytes unread at the last look and 200 written since, 650 now shows that the peer
    // has read some; 700 or more leaves seen_reading as it was.
    std::size_t unread = unread_by_peer(viewer.fd);
    std::uint64_t written = viewer.out.written();
    // A peer that reads nothing sees what waits for it grow by at least what was written.
    if (unread == 0 || unread < viewer.unread_seen + (written - viewer.written_seen)) viewer.seen_reading = now;
    viewer.unread_seen = unread;
    viewer.written_seen = written;
}

bool is_silent(const Viewer& viewer) { return !viewer.heard && !viewer.seen_reading; }

bool is_idle(const Viewer& viewer, SlotTime now) {
    return now - viewer.seen_reading.value_or(viewer.connected_at) >= kIdleViewerLimit;
}

std::size_t count_connected(const std::list<Viewer>& viewers, bool declared, const Viewer* except) {
    std::size_t count = 0;
    for (const Viewer& viewer : viewers)
        if (!viewer.gone && !viewer.closing && &viewer != except && is_declared(viewer) == declared) ++count;
    return count;
}

Viewer* undeclared_to_drop(std::list<Viewer>& viewers, const Viewer& newcomer, SlotTime now) {
    for (Viewer& viewer : viewers)
        if (!viewer.gone && !is_declared(viewer)) note_peer_progress(viewer, now);
    auto undeclared = [](const Viewer& viewer) { return !is_declared(viewer); };
    // A connection with nothing waiting was marked as reading just above, so it does not count as
    // silent here.
    if (Viewer* silent = oldest(viewers, newcomer, [&](const Viewer& v) { return undeclared(v) && is_silent(v); }))
        return silent;
    if (Viewer* idle = oldest(viewers, newcomer, [&](const Viewer& v) { return undeclared(v) && is_idle(v, now); }))
        return idle;
    return oldest(viewers, newcomer, undeclared);
}

Viewer* declared_to_drop(std::list<Viewer>& viewers, const Viewer& newcomer, SlotTime now) {
    for (Viewer& viewer : viewers)
        if (!viewer.gone && is_declared(viewer)) note_peer_progress(viewer, now);
    if (Viewer* idle = oldest(viewers, newcomer,
                              [&](const Viewer& v) { return is_declared(v) && v.read_only && is_idle(v, now); }))
        return idle;
    // A newcomer below driver can displace only an idle read-only viewer; failing that, it gets
    // null.
    if (!role_at_least(newcomer.role, ViewerRole::driver)) return nullptr;
    if (Viewer* idle = oldest(viewers, newcomer, [&](const Viewer& v) { return is_declared(v) && is_idle(v, now); }))
        return idle;
    return oldest(viewers, newcomer, [](const Viewer& v) { return v.role == ViewerRole::viewer; });
}

}  // namespace quon
