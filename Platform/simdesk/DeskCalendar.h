#pragma once
// The simulated desk's calendar as JSON, for the desk file's "calendar" object and the driver's
// "calendar" command: the application's access status, what a request for access answers, and the
// events. A description is read whole before anything changes, so a refused one leaves the
// calendar as it was.
//
//   {"status": "notDetermined" | "restricted" | "denied" | "fullAccess" | "writeOnly",
//    "answer": "grant" | "deny", "refusedStatus": <a status>,
//    "events": [{"title": "Standup", "start": "2026-12-16T09:00:00Z" or seconds since 1970,
//                "end": <same forms, default an hour after the start or the day for all-day>,
//                "allDay": false}]}
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"

namespace vorn::DeskCalendar {

// Applies the keys present in `object` (absent keys keep the calendar's current values); `where`
// names the object in a refusal ("calendar.events[2].start must be …").
Result<void, std::string> apply(const nlohmann::json& object, const std::string& where);
// The calendar now, in the same form.
nlohmann::json describe();

}  // namespace vorn::DeskCalendar
