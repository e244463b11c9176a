#include "Platform/ui/EventStore.h"

#include "Platform/core/RunLoop.h"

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

EventStore::Status EventStore::authorizationStatus() const { return calendar().status; }

void EventStore::requestFullAccess(Completion done) {
    RunLoop::main().post([done = std::move(done)] {
        CalendarRecord& c = calendar();
        // A grant or refusal already on record is not asked again: the answer is the record.
        if (c.status == Status::notDetermined) c.status = c.grant ? Status::fullAccess : c.refused;
        if (done) done(c.status == Status::fullAccess, std::nullopt);
    });
}

std::vector<EventStore::Event> EventStore::events(double from, double to) const {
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
