/*
 * Parses iCalendar text into libical component trees and expands them into plain events for a time
 * range. parse and readFolder both feed addText, which hands each VCALENDAR it finds to a
 * Calendars object that owns it and notes refused input in the reading. events then walks these
 * trees afresh on each call: it first gathers the moved instances, then expands each event's rule
 * and extra dates, drops the excluded ones, and sorts what overlaps the range. Times are compared
 * as seconds since 1970, so instants written in different zones can match.
 */
#include "Platform/ui/CalendarFiles.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vorn::CalendarFiles {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// How many repetitions of one event are looked at before giving up: a rule that repeats every
// second for years would otherwise hold the card.
constexpr int repetitionLimit = 5000;

// Seconds since 1970 of an iCalendar time: in its zone, in UTC, or (floating times and dates) in
// the local zone.
double secondsOf(icaltimetype t) {
    if (icaltime_is_null_time(t)) return 0;
    if (t.zone || icaltime_is_utc(t)) return double(icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone()));
    std::tm local{};
    // mktime counts years from 1900 and months from 0: 5 March 2024 becomes 124, 2, 5.
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.is_date ? 0 : t.hour;
    local.tm_min = t.is_date ? 0 : t.minute;
    local.tm_sec = t.is_date ? 0 : t.second;
    local.tm_isdst = -1;
    return double(std::mktime(&local));
}

std::string textOf(const char* value) { return value ? value : ""; }

// A property's time in the zone its TZID names (the calendar's VTIMEZONE, else the zone database),
// else in `fallback` when it has no zone of its own (a floating time stays floating without one).
icaltimetype zoned(icalproperty* property, icaltimetype t, icalcomponent* root, const icaltimezone* fallback) {
    // Dates stay without a zone, so that an all-day event begins at local midnight wherever it was
    // written.
    if (t.zone || icaltime_is_utc(t) || t.is_date) return t;
    if (icalparameter* tzid = property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr) {
        const char* name = icalparameter_get_tzid(tzid);
        const icaltimezone* zone = name ? icalcomponent_get_timezone(root, name) : nullptr;
        if (!zone && name) zone = icaltimezone_get_builtin_timezone(name);
        // Setting the zone keeps the clock reading: 09:00 stays 09:00 and only its meaning as an
        // instant changes.
        if (zone) return icaltime_set_timezone(&t, zone);
    }
    return fallback ? icaltime_set_timezone(&t, fallback) : t;
}

}  // namespace

// Owns the parsed trees, which are freed with it. libical keeps the position of a walk inside the
// component itself, so even events, which takes this as const, moves that position: two threads
// must not expand the same object at once.
class Calendars {
public:
    std::vector<Component> roots;  // each a VCALENDAR
};

namespace {

void addText(Calendars& into, Reading& reading, std::string_view text, const std::string& name) {
    // The parser needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    icalcomponent* root = icalparser_parse_string(owned.c_str());
    if (!root) {
        reading.skipped.push_back(name + ": not an iCalendar file");
        return;
    }
    // A file may hold one VCALENDAR or (rarely) several inside an XROOT.
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        // Each pass takes the first calendar again, since the previous one has just been unlinked.
        // Removing it before wrapping it passes ownership to roots; otherwise freeing the XROOT
        // below would free it too.
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT)) {
            icalcomponent_remove_component(root, c);
            into.roots.emplace_back(c);
        }
        icalcomponent_free(root);
    } else if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        into.roots.emplace_back(root);
    } else {
        icalcomponent_free(root);
        reading.skipped.push_back(name + ": no VCALENDAR in it");
        return;
    }
    ++reading.files;
}

bool isCalendarFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".ics";
}

}  // namespace

// A refused text still gives a reading with an empty Calendars, so the result can go to events
// without a null check.
Reading parse(std::string_view text, const std::string& name) {
    auto calendars = std::make_shared<Calendars>();
    Reading reading;
    addText(*calendars, reading, text, name);
    reading.calendars = calendars;
    return reading;
}

Reading readFolder(const std::string& folder) {
    auto calendars = std::make_shared<Calendars>();
    Reading reading;
    std::vector<std::filesystem::path> files;
    // With an error code, a missing folder yields no entries rather than an exception, and so an
    // empty reading.
    std::error_code ec;
    // The folder's own files, then one level of calendar folders.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code e;
        if (entry.is_regular_file(e) && isCalendarFile(entry.path())) files.push_back(entry.path());
        else if (entry.is_directory(e))
            for (const auto& inner : std::filesystem::directory_iterator(entry.path(), e))
                if (std::error_code f; inner.is_regular_file(f) && isCalendarFile(inner.path())) files.push_back(inner.path());
    }
    // Directory order is unspecified; sorting fixes the order of the trees, which decides between
    // events with equal starts.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            reading.skipped.push_back(path.string() + ": cannot be read");
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        addText(*calendars, reading, text.str(), path.string());
    }
    reading.calendars = calendars;
    return reading;
}

std::vector<EventStore::Event> events(const Calendars& calendars, double from, double to) {
    struct Found {
        EventStore::Event event;
        size_t order;
    };
    std::vector<Found> found;
    auto add = [&](EventStore::Event e) {
        // Both ends are strict, so for the range 100 to 200 an event from 50 to 100 is out. The
        // second test admits an event of no length at exactly 100, which the first refuses.
        if (e.end > from && e.start < to) found.push_back({std::move(e), found.size()});
        else if (e.end == e.start && e.start >= from && e.start < to) found.push_back({std::move(e), found.size()});
    };
    for (const auto& root : calendars.roots) {
        // Instances moved or changed by a RECURRENCE-ID replace the repetition they name.
        std::map<std::string, std::set<long long>> moved;
        // This pass comes first because a changed instance may stand before or after its repeating
        // event in the file. Cancelled instances are gathered too, so a cancelled one still
        // removes its repetition while the second pass adds nothing for it.
        for (icalcomponent* ev = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            const icaltimetype rid = zoned(icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY),
                                           icalcomponent_get_recurrenceid(ev), root.get(), nullptr);
            if (!icaltime_is_null_time(rid)) moved[textOf(icalcomponent_get_uid(ev))].insert((long long)secondsOf(rid));
        }
        for (icalcomponent* ev = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) continue;
            const icaltimetype start = icalcomponent_get_dtstart(ev);
            if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start)) continue;
            const bool allDay = start.is_date;
            // The length: DTEND or DURATION, else a day for a date and nothing for a time.
            const icaltimetype end = icalcomponent_get_dtend(ev);
            double length = icaltime_is_null_time(end) ? (allDay ? 86400.0 : 0.0) : secondsOf(end) - secondsOf(start);
            // A negative length, or one over 366 days, counts as none, and the event becomes a
            // single moment at its start.
            if (!(length >= 0) || length > 366.0 * 86400) length = 0;
            EventStore::Event base;
            base.title = textOf(icalcomponent_get_summary(ev));
            base.allDay = allDay;
            const bool repeats = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) ||
                                 icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
            const bool isMove = !icaltime_is_null_time(icalcomponent_get_recurrenceid(ev));
            // A moved instance is added at its own time, even if it carries a rule.
            if (!repeats || isMove) {
                base.start = secondsOf(start);
                base.end = base.start + length;
                add(base);
                continue;
            }
            // Matched by UID within this VCALENDAR, since moved is rebuilt for each root.
            const auto& skip = moved[textOf(icalcomponent_get_uid(ev))];
            std::set<long long> excluded;
            for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
                // An excluded time without a zone takes the event's, so 09:00 excluded from a
                // 09:00 event gives the same second and matches.
                const icaltimetype ex = zoned(p, icalproperty_get_exdate(p), root.get(), start.zone);
                excluded.insert((long long)secondsOf(ex));
            }
            std::vector<icaltimetype> starts;
            if (icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
                if (icalrecur_iterator* it = icalrecur_iterator_new(recurrence, start)) {
                    // A long-running rule starts near the range (a day early, for zones and
                    // lengths); one with a COUNT must be walked from its start to count right.
                    const double near = from - length - 86400;
                    // With from on day 100 and a length of one day, near is day 98; only a rule
                    // already running by then skips ahead.
                    if (recurrence.count == 0 && near > secondsOf(start)) {
                        icaltimetype from = icaltime_from_timet_with_zone(time_t(near), start.is_date, start.zone);
                        icalrecur_iterator_set_start(it, from);
                    }
                    int looked = 0;
                    // Repetitions before the range also use up the limit; add filters them out
                    // later. They come in time order, so the first at or after the range's end
                    // stops the walk.
                    for (icaltimetype next = icalrecur_iterator_next(it);
                         !icaltime_is_null_time(next) && looked < repetitionLimit; next = icalrecur_iterator_next(it), ++looked) {
                        if (secondsOf(next) >= to) break;
                        starts.push_back(next);
                    }
                    icalrecur_iterator_free(it);
                }
            } else {
                // With RDATE alone no rule yields the first occurrence, so it is put in by hand.
                starts.push_back(start);
            }
            for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
                const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
                // An RDATE may hold a period instead of a time; its start is used, with the
                // event's own length.
                const icaltimetype t = zoned(p, icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time,
                                             root.get(), start.zone);
                if (!icaltime_is_null_time(t)) starts.push_back(t);
            }
            for (icaltimetype s : starts) {
                if (!s.zone && start.zone) s = icaltime_set_timezone(&s, start.zone);
                const double at = secondsOf(s);
                if (excluded.count((long long)at) || skip.count((long long)at)) continue;
                EventStore::Event e = base;
                e.start = at;
                e.end = at + length;
                add(e);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.event.start != b.event.start ? a.event.start < b.event.start : a.order < b.order;
    });
    std::vector<EventStore::Event> out;
    for (auto& f : found) out.push_back(std::move(f.event));
    return out;
}

}  // namespace vorn::CalendarFiles
