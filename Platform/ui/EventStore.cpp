#include "Platform/ui/EventStore.h"

#include "Platform/core/RunLoop.h"
#include "Platform/ui/CalendarFolder.h"

namespace vorn {

namespace {

struct CalendarRecord {
    EventStore::Status status = EventStore::Status::notDetermined;
    bool grant = true;
    EventStore::Status refused = EventStore::Status::denied;
    std::vector<EventStore::Event> events;
};

CalendarRecord& calendar() {
    static CalendarRecord* c = new CalendarRecord();
    return *c;
}

}  // namespace

EventStore::Status EventStore::authorizationStatus() const {
    if (CalendarFolder::shared().folder()) return CalendarFolder::shared().status();
    return calendar().status;
}

void EventStore::requestFullAccess(Completion done) {
    if (CalendarFolder::shared().folder()) {
        // The files' access is the folder's: the request looks again (a folder made since is read).
        // A granted request answers once the folder was read, so the card rebuilt then shows it.
        RunLoop::main().post([done = std::move(done)] {
            auto& files = CalendarFolder::shared();
            if (files.status() != Status::fullAccess) {
                if (done) done(false, std::nullopt);
                return;
            }
            files.reload([done] {
                if (done) done(true, std::nullopt);
            });
        });
        return;
    }
    RunLoop::main().post([done = std::move(done)] {
        CalendarRecord& c = calendar();
        // A grant or refusal already on record is not asked again: the answer is the record.
        if (c.status == Status::notDetermined) c.status = c.grant ? Status::fullAccess : c.refused;
        if (done) done(c.status == Status::fullAccess, std::nullopt);
    });
}

std::vector<EventStore::Event> EventStore::events(double from, double to) const {
    if (CalendarFolder::shared().folder()) return CalendarFolder::shared().events(from, to);
    std::vector<Event> out;
    if (calendar().status != Status::fullAccess) return out;
    for (const auto& e : calendar().events)
        if (e.start < to && (e.end > from || e.start >= from)) out.push_back(e);
    return out;
}

void EventStore::setStatus(Status status) { calendar().status = status; }

void EventStore::setAnswer(bool grant, Status refusedStatus) {
    calendar().grant = grant;
    calendar().refused = refusedStatus;
}

void EventStore::setEvents(std::vector<Event> events) { calendar().events = std::move(events); }

EventStore::DeskState EventStore::deskState() {
    const CalendarRecord& c = calendar();
    return {c.status, c.grant, c.refused, c.events};
}

void EventStore::resetForTesting() { calendar() = CalendarRecord(); }

}  // namespace vorn
