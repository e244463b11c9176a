// The simulated desk's calendar set from a desk file and from the driver: statuses, the answer to
// a request, events in both time forms, and refusals that leave the calendar as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/desk/DeskFixture.h"
#include "Platform/ui/EventStore.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// Passing false gives a desk without displays, so each test brings its own through a desk file or
// leaves it bare.
class DeskCalendarTest : public test::DeskFixture {
protected:
    // The calendar is static state of EventStore, shared by the whole process. It is reset on the
    // way in and again on the way out, so neither an earlier test's events nor these reach another
    // test.
    DeskCalendarTest() : DeskFixture(false) { EventStore::resetForTesting(); }
    ~DeskCalendarTest() override { EventStore::resetForTesting(); }
    // The request goes through text both ways, so it passes the driver's own parser, and an answer
    // that is not JSON throws here.
    json ask(const json& request) { return json::parse(driver.handle(request.dump())); }
    // The calendar is spliced in as raw text, which lets a case give it any JSON value, such as
    // the bare string "soon". The display is needed because a desk file without one is refused
    // before its calendar could matter.
    static std::string deskWith(const std::string& calendar) {
        return R"({"displays": [{"id": 1, "frame": [0, 0, 1440, 900]}], "calendar": )" + calendar + "}";
    }
    test::TempDir dir{"vorn-cal"};
    DeskDriver driver{desk, loop, dir / "shots"};
};

TEST_F(DeskCalendarTest, ADeskFileSetsAccessAndEvents) {
    auto loaded = DeskFile::load(*desk, deskWith(R"({"status": "fullAccess", "events": [
        {"title": "Standup", "start": "2026-12-16T09:00:00Z", "end": "2026-12-16T09:15:00Z"},
        {"title": "Holiday", "start": 1797379200, "allDay": true},
        {"start": "2026-12-17T14:30:00+01:00"}]})"));
    ASSERT_TRUE(loaded) << loaded.error();
    EventStore store;
    EXPECT_EQ(store.authorizationStatus(), EventStore::Status::fullAccess);
    // The range runs from 1970 to 4e9 seconds, in 2096, so it takes in all three. They come back
    // in the order of the file: Holiday starts nine hours before Standup yet stays second.
    auto all = store.events(0, 4e9);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].title, "Standup");
    // 1797379200 is midnight UTC on 16 December 2026; nine hours, 32400 seconds, make 1797411600.
    EXPECT_DOUBLE_EQ(all[0].start, 1797411600);
    EXPECT_DOUBLE_EQ(all[0].end, 1797411600 + 900);
    EXPECT_TRUE(all[1].allDay);
    EXPECT_DOUBLE_EQ(all[1].end, 1797379200 + 86400);  // an all-day event lasts the day
    EXPECT_EQ(all[2].title, "");
    EXPECT_DOUBLE_EQ(all[2].start, 1797514200);        // 13:30 UTC
    EXPECT_DOUBLE_EQ(all[2].end, 1797514200 + 3600);   // a timed one an hour
}

TEST_F(DeskCalendarTest, BadCalendarsAreRefusedAndChangeNothing) {
    // Denied differs from the notDetermined of a reset calendar, so a refused load that cleared or
    // wrote anything would show below.
    EventStore::setStatus(EventStore::Status::denied);
    EventStore::setEvents({{"Kept", 100, 200, false}});
    // The message names the path to the fault, with the index in a list. In the sixth case the
    // status and the first event are good and only events[1] fails, which shows that nothing is
    // applied before everything is checked.
    struct Case {
        std::string calendar, error;
    } cases[] = {
        {R"("soon")", "desk file: calendar must be an object"},
        {R"({"status": "maybe"})", "desk file: calendar.status must be notDetermined, restricted, denied, fullAccess or writeOnly"},
        {R"({"answer": "yes"})", "desk file: calendar.answer must be grant or deny"},
        {R"({"refusedStatus": "fullAccess"})", "desk file: calendar.refusedStatus must be restricted, denied or writeOnly"},
        {R"({"events": {}})", "desk file: calendar.events must be a list"},
        {R"({"status": "fullAccess", "events": [{"title": "A", "start": 1}, {"title": "B"}]})",
         "desk file: calendar.events[1].start is missing"},
        {R"({"events": [{"start": "next tuesday"}]})",
         "desk file: calendar.events[0].start must be a date-time (2026-12-16T09:00:00Z) or seconds since 1970"},
        {R"({"events": [{"start": 100, "end": 50}]})", "desk file: calendar.events[0].end is before its start"},
        {R"({"events": [{"start": 100, "title": 7}]})", "desk file: calendar.events[0].title must be text"},
    };
    for (const auto& c : cases) {
        auto loaded = DeskFile::load(*desk, deskWith(c.calendar));
        ASSERT_FALSE(loaded) << c.calendar;
        EXPECT_EQ(loaded.error(), c.error);
        auto state = EventStore::deskState();
        EXPECT_EQ(state.status, EventStore::Status::denied) << c.calendar;
        ASSERT_EQ(state.events.size(), 1u) << c.calendar;
        EXPECT_EQ(state.events[0].title, "Kept");
    }
}

TEST_F(DeskCalendarTest, TheDriverChangesWhatItNamesAndAnswersTheCalendar) {
    // Only two fields are named, so the status is still the one left by the constructor's reset,
    // and the events come back as an empty list rather than being absent.
    json answer = ask({{"cmd", "calendar"}, {"answer", "deny"}, {"refusedStatus", "restricted"}});
    ASSERT_TRUE(answer["ok"]) << answer;
    EXPECT_EQ(answer["status"], "notDetermined");
    EXPECT_EQ(answer["answer"], "deny");
    EXPECT_EQ(answer["events"], json::array());

    // A request is then refused with the status the desk named.
    EventStore store;
    // Both flags start at the opposite of what is expected, so a callback that never ran cannot
    // pass.
    bool done = false, granted = true;
    store.requestFullAccess([&](bool g, std::optional<std::string>) {
        done = true;
        granted = g;
    });
    loop.drain();
    ASSERT_TRUE(done);
    EXPECT_FALSE(granted);
    EXPECT_EQ(store.authorizationStatus(), EventStore::Status::restricted);

    // The extra pair of braces makes events a list holding one object; with one pair fewer
    // nlohmann would build the object itself.
    answer = ask({{"cmd", "calendar"}, {"status", "fullAccess"},
                  {"events", {{{"title", "Review"}, {"start", "2026-12-16T15:00:00Z"}}}}});
    ASSERT_TRUE(answer["ok"]) << answer;
    EXPECT_EQ(answer["status"], "fullAccess");
    EXPECT_EQ(answer["answer"], "deny");  // unnamed fields keep their values
    ASSERT_EQ(answer["events"].size(), 1u);
    // Times go back as UTC text, and the end that was not given is an hour after the start.
    EXPECT_EQ(answer["events"][0]["start"], "2026-12-16T15:00:00Z");
    EXPECT_EQ(answer["events"][0]["end"], "2026-12-16T16:00:00Z");
    EXPECT_EQ(store.events(0, 4e9).size(), 1u);

    // A boolean is neither time form. The driver gives the same message as a desk file, without
    // the "desk file: " in front.
    answer = ask({{"cmd", "calendar"}, {"events", {{{"start", true}}}}});
    EXPECT_FALSE(answer["ok"]);
    EXPECT_EQ(answer["error"], "calendar.events[0].start must be a date-time (2026-12-16T09:00:00Z) or seconds since 1970");
    // The event set before is still there, as a refused command replaces nothing.
    EXPECT_EQ(store.events(0, 4e9).size(), 1u);
}

}  // namespace
}  // namespace vorn
