#pragma once
// Who may stay connected to a holder when places run short. Declared viewers (those that said hello)
// share kMaxViewers places and connections that never say hello (ops, older clients) kMaxUndeclared
// of their own, so that no crowd of one kind locks the other out; a connection that neither speaks
// nor reads is let go. Whether a peer reads is seen from the socket: what it has not taken yet.
#include <chrono>
#include <cstddef>
#include <list>

#include "quon-zire/holder/Viewer.h"

namespace quon {

using SlotTime = std::chrono::steady_clock::time_point;

// A connection that has sent no frame and read nothing this long after it came is closed.
inline constexpr std::chrono::seconds kFirstFrameDeadline{3};
// A connection that has read nothing of what waits for it this long gives way when room is needed.
inline constexpr std::chrono::seconds kIdleViewerLimit{5};

// The bytes sent on `fd` that its peer has not read yet, as the kernel counts them (with its own
// bookkeeping, so never less than the bytes themselves); 0 when the socket does not say.
std::size_t unread_by_peer(int fd);

// Starts watching what the peer reads from here on, without judging it yet.
void mark_peer_baseline(Viewer& viewer);

// Looks at the socket again and notes `now` as seen_reading when the peer has read something since
// the last look (what waits grew by less than what was written meanwhile) or has nothing left.
void note_peer_progress(Viewer& viewer, SlotTime now);

// Has said nothing and read nothing since it came.
bool is_silent(const Viewer& viewer);

// Has read nothing for kIdleViewerLimit (counted from its coming when it never read).
bool is_idle(const Viewer& viewer, SlotTime now);

inline bool is_declared(const Viewer& viewer) { return viewer.role != ViewerRole::legacy; }

// Connected viewers other than `except` that are declared (or not).
std::size_t count_connected(const std::list<Viewer>& viewers, bool declared, const Viewer* except);

// The connection that never said hello to let go so that `newcomer` fits: the oldest silent one, else
// the oldest idle one, else the oldest. Looks at each one's socket first.
Viewer* undeclared_to_drop(std::list<Viewer>& viewers, const Viewer& newcomer, SlotTime now);

// The declared viewer to let go so that `newcomer`, which has just declared itself, fits: the oldest
// idle read-only viewer; for a newcomer that may drive, also the oldest idle viewer of any role, else
// the oldest watch-only viewer. None: a watcher is refused, a driver or owner is let in beyond the cap.
Viewer* declared_to_drop(std::list<Viewer>& viewers, const Viewer& newcomer, SlotTime now);

}  // namespace quon
