#pragma once
// The user's calendars as iCalendar files (RFC 5545) read with libical: a folder of `.ics` files, and
// its subfolders one level down as calendar sync tools keep them (vdir: one folder per calendar, one
// file per event). Events repeat by their rules (RRULE, RDATE, EXDATE, and instances moved with a
// RECURRENCE-ID), and their times are read in their own zones (the file's VTIMEZONE, else the zone
// database), floating times and all-day dates in the local zone. A file that cannot be read or
// parsed is left out and named; the others stay.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ui/EventStore.h"

namespace vorn::CalendarFiles {

// The events of every calendar read, held apart from the files.
class Calendars;

struct Reading {
    std::shared_ptr<const Calendars> calendars;  // never null
    std::vector<std::string> skipped;            // "<file>: <why>" for each file left out
    int files = 0;                               // files read
};

// Reads the folder's calendars (blocking: run it off the main thread).
Reading readFolder(const std::string& folder);
// One file's text as a calendar of its own (a refusal leaves it empty and says why).
Reading parse(std::string_view text, const std::string& name = "text");

// The events overlapping [from, to) (seconds since 1970), each repetition one event, in start order
// (the files' order for equal starts).
std::vector<EventStore::Event> events(const Calendars& calendars, double from, double to);

}  // namespace vorn::CalendarFiles
