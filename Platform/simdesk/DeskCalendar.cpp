/*
 * Turns a JSON description of the calendar into calls on EventStore, and the store's state back
 * into JSON of the same shape. apply gathers each key that is present into an optional local and
 * reaches the store's setters only after the last check, so every error return comes before the
 * first write. describe goes the other way; apply also calls it, to fill in whichever of the
 * answer and the refused status the caller left out. Times are doubles in seconds since 1970:
 * moment accepts numbers or ISO text, while isoText writes whole seconds in UTC, so a fraction is
 * lost on a round trip.
 */
#include "Platform/simdesk/DeskCalendar.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/ui/EventStore.h"

namespace vorn::DeskCalendar {

namespace {

using nlohmann::json;
using Status = EventStore::Status;

// Read in both directions, by statusNamed and statusName. A status without a row here could not be
// set from JSON and would be described as notDetermined.
constexpr std::pair<const char*, Status> kStatuses[] = {
    {"notDetermined", Status::notDetermined}, {"restricted", Status::restricted}, {"denied", Status::denied},
    {"fullAccess", Status::fullAccess},       {"writeOnly", Status::writeOnly},
};

std::optional<Status> statusNamed(const json& v) {
    if (!v.is_string()) return std::nullopt;
    for (auto [name, s] : kStatuses)
        if (v.get<std::string>() == name) return s;
    return std::nullopt;
}

const char* statusName(Status s) {
    for (auto [name, st] : kStatuses)
        if (st == s) return name;
    return "notDetermined";
}

// "2026-12-16T09:00:00Z", "2026-12-16T09:00Z", "2026-12-16T10:00:00+01:00" (seconds and an offset
// optional; no offset means UTC).
std::optional<double> isoMoment(const std::string& t) {
    int y, mo, d, h, mi, n = 0;
    // %n is not counted in sscanf's result, hence 5 fields and a separate test of n. The 16
    // characters force full-width fields: "2026-12-16T09:00" passes, while "2026-1-5T9:00" stops
    // at 13 and is refused.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &n) != 5 || n != 16) return std::nullopt;
    double sec = 0;
    size_t at = 16;
    if (at < t.size() && t[at] == ':') {
        int used = 0;
        // Seconds may carry a fraction, but need two characters at least, so ":7" is refused. The
        // upper bound lets a leap second (60) through, and the negated range test also turns away
        // a NaN, which %lf can read.
        if (std::sscanf(t.c_str() + at + 1, "%lf%n", &sec, &used) != 1 || used < 2 || !(sec >= 0 && sec < 61)) return std::nullopt;
        at += 1 + size_t(used);
    }
    long offset = 0;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        int oh, om, used = 0;
        // Exactly five characters, as in "01:00", must follow the sign; the sign and these five
        // make up the 6 added to the position below.
        if (std::sscanf(t.c_str() + at + 1, "%2d:%2d%n", &oh, &om, &used) != 2 || used != 5 || oh > 23 || om > 59)
            return std::nullopt;
        // Counted as how far the written time is ahead of UTC, which is why it is subtracted at
        // the end: 10:00+01:00 gives 3600 and becomes 09:00 UTC.
        offset = (t[at] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
        at += 6;
    } else if (at < t.size() && t[at] == 'Z') {
        ++at;
    }
    // Anything left over after the optional seconds and zone refuses the whole text.
    if (at != t.size() || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return std::nullopt;
    struct tm g {};
    g.tm_year = y - 1900;
    g.tm_mon = mo - 1;
    g.tm_mday = d;
    g.tm_hour = h;
    g.tm_min = mi;
    // timegm reads the fields as UTC, so the machine's own time zone has no influence.
    return double(timegm(&g)) + sec - double(offset);
}

std::optional<double> moment(const json& v) {
    if (v.is_number()) {
        const double t = v.get<double>();
        return std::isfinite(t) ? std::optional<double>(t) : std::nullopt;
    }
    if (v.is_string()) return isoMoment(v.get<std::string>());
    return std::nullopt;
}

std::string isoText(double t) {
    // Rounds down, not towards zero, so that times before 1970 don't move forward: -0.5 becomes
    // -1, which is 23:59:59 of the day before.
    const time_t s = time_t(std::floor(t));
    struct tm g {};
    gmtime_r(&s, &g);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &g);
    return buf;
}

// Only "start" is required, and unknown keys are ignored. `at` is the path put in front of each
// refusal, such as "calendar.events[2]".
Result<EventStore::Event, std::string> eventFrom(const json& o, const std::string& at) {
    if (!o.is_object()) return unexpected(at + " must be an object");
    EventStore::Event e;
    if (o.contains("title")) {
        if (!o["title"].is_string()) return unexpected(at + ".title must be text");
        e.title = o["title"].get<std::string>();
    }
    if (o.contains("allDay")) {
        if (!o["allDay"].is_boolean()) return unexpected(at + ".allDay must be true or false");
        e.allDay = o["allDay"].get<bool>();
    }
    if (!o.contains("start")) return unexpected(at + ".start is missing");
    auto start = moment(o["start"]);
    if (!start) return unexpected(at + ".start must be a date-time (2026-12-16T09:00:00Z) or seconds since 1970");
    e.start = *start;
    // Needs allDay, which is therefore read earlier. An "end" in the object replaces this default;
    // one equal to the start is accepted and gives an event of no length.
    e.end = e.start + (e.allDay ? 86400 : 3600);
    if (o.contains("end")) {
        auto end = moment(o["end"]);
        if (!end) return unexpected(at + ".end must be a date-time (2026-12-16T10:00:00Z) or seconds since 1970");
        if (*end < e.start) return unexpected(at + ".end is before its start");
        e.end = *end;
    }
    return e;
}

}  // namespace

Result<void, std::string> apply(const json& object, const std::string& where) {
    if (!object.is_object()) return unexpected(where + " must be an object");
    std::optional<Status> status, refused;
    std::optional<bool> grant;
    std::optional<std::vector<EventStore::Event>> events;
    if (object.contains("status")) {
        status = statusNamed(object["status"]);
        if (!status) return unexpected(where + ".status must be notDetermined, restricted, denied, fullAccess or writeOnly");
    }
    if (object.contains("refusedStatus")) {
        refused = statusNamed(object["refusedStatus"]);
        if (!refused || *refused == Status::fullAccess || *refused == Status::notDetermined)
            return unexpected(where + ".refusedStatus must be restricted, denied or writeOnly");
    }
    if (object.contains("answer")) {
        const json& a = object["answer"];
        if (!a.is_string() || (a != "grant" && a != "deny")) return unexpected(where + ".answer must be grant or deny");
        grant = a == "grant";
    }
    if (object.contains("events")) {
        const json& list = object["events"];
        if (!list.is_array()) return unexpected(where + ".events must be a list");
        // Makes the list present even when it has no elements: "events": [] hands the store an
        // empty list, while a missing key leaves the store's events alone.
        events.emplace();
        for (size_t i = 0; i < list.size(); ++i) {
            auto e = eventFrom(list[i], where + ".events[" + std::to_string(i) + "]");
            if (!e) return unexpected(e.error());
            events->push_back(*e);
        }
    }
    // Everything read: apply it.
    if (status) EventStore::setStatus(*status);
    if (grant || refused) {
        // setAnswer takes both values at once, so the one not given is read back from the
        // calendar. The status name can be dereferenced unchecked because describe takes it from
        // the same table that statusNamed searches.
        const json now = describe();
        EventStore::setAnswer(grant.value_or(now["answer"] == "grant"),
                              refused.value_or(*statusNamed(now["refusedStatus"])));
    }
    if (events) EventStore::setEvents(std::move(*events));
    return {};
}

json describe() {
    json out;
    const EventStore::DeskState s = EventStore::deskState();
    out["status"] = statusName(s.status);
    out["answer"] = s.grant ? "grant" : "deny";
    out["refusedStatus"] = statusName(s.refused);
    out["events"] = json::array();
    for (const auto& e : s.events)
        out["events"].push_back({{"title", e.title}, {"start", isoText(e.start)}, {"end", isoText(e.end)}, {"allDay", e.allDay}});
    return out;
}

}  // namespace vorn::DeskCalendar
