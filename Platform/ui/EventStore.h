#pragma once
// The calendar store (EventKit's stand-in): the application's authorisation for events, a request
// for full access that the desk answers, and the timed and all-day events of a date range. The
// simulated desk keeps one calendar for every store: its status, its answer to a request and its
// events are the desk's to set. Where the user named a folder of calendar files (CalendarFolder),
// every store answers from those files instead, on either desk.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class EventStore {
public:
    // EventKit's numbers for events.
    enum class Status { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };
    struct Event {
        std::string title;  // empty: no title
        double start = 0;   // seconds since 1970
        double end = 0;
        bool allDay = false;
    };
    using Completion = std::function<void(bool granted, std::optional<std::string> error)>;

    Status authorizationStatus() const;
    // Asks for full access; `done` runs later on the main loop with the answer (a refused request
    // leaves the status as the desk says).
    void requestFullAccess(Completion done);
    // Events overlapping [from, to), in the calendar's order.
    std::vector<Event> events(double from, double to) const;

    // ---- The desk's calendar.
    static void setStatus(Status status);
    // What a request for access answers: granted moves the status to full access; refused sets
    // `refusedStatus`.
    static void setAnswer(bool grant, Status refusedStatus = Status::denied);
    static void setEvents(std::vector<Event> events);
    // What the desk's calendar holds now.
    struct DeskState {
        Status status;
        bool grant;
        Status refused;
        std::vector<Event> events;
    };
    static DeskState deskState();
    static void resetForTesting();
};

}  // namespace vorn
