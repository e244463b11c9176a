// The user's calendar files: a folder of .ics files and its vdir calendar folders read with libical,
// repetitions by rule (with an excluded date, a moved instance, a COUNT and a rule begun years ago),
// times in their zones (the file's VTIMEZONE, the zone database), floating times and all-day dates in
// the local zone, cancelled events left out, a broken file named and skipped; the folder watched, so
// a calendar a sync tool writes later is read; and the store's access taken from the folder.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/CalendarFiles.h"
#include "Platform/ui/CalendarFolder.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

const std::string fixtures = std::string(VORN_FIXTURES_DIR) + "/calendars";
// 2026-12-14T00:00Z (a Monday) to 2026-12-19T00:00Z.
constexpr double weekFrom = 1797206400, weekTo = 1797638400;

// The local zone of floating times and dates, for the length of a test.
struct LocalZone {
    explicit LocalZone(const char* zone) : env("TZ", zone) { ::tzset(); }
    ~LocalZone() { ::tzset(); }
    ScopedEnv env;
};

struct Expected {
    const char* title;
    double start, end;
    bool allDay;
};

const std::vector<Expected> theWeek = {
    {"Course", 1797249600, 1797253200, false},                // 12:00Z, COUNT=2: the first
    {"Standup", 1797258600, 1797259500, false},               // 09:30 New York (EST) is 14:30Z
    {"Holiday", 1797321600, 1797408000, true},                // a date: local midnight to midnight
    {"Course", 1797336000, 1797339600, false},                // the second and last
    {"Berlin call", 1797343200, 1797345000, false},           // 15:00 Berlin (CET) is 14:00Z, 30 min
    {"Standup", 1797345000, 1797345900, false},               // Wednesday's is excluded
    {"Dentist", 1797444000, 1797447600, false},               // floating 10:00 in Los Angeles
    {"Standup (moved)", 1797523200, 1797524100, false},       // Thursday's moved to 11:00 New York
    {"Weekly review", 1797580800, 1797584400, false},         // a Friday rule begun in 2010
    {"Standup", 1797604200, 1797605100, false},
    {"", 1797624000, 1797624000, false},                      // no title, no end
};

void expectEvents(const std::vector<EventStore::Event>& got, const std::vector<Expected>& want) {
    std::string listed;
    for (const auto& e : got) listed += e.title + " " + std::to_string(int64_t(e.start)) + "\n";
    ASSERT_EQ(got.size(), want.size()) << listed;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].title, want[i].title) << i;
        EXPECT_EQ(got[i].start, want[i].start) << i << " " << want[i].title;
        EXPECT_EQ(got[i].end, want[i].end) << i << " " << want[i].title;
        EXPECT_EQ(got[i].allDay, want[i].allDay) << i << " " << want[i].title;
    }
}

TEST(CalendarFiles, AFolderOfCalendarsRepeatsInTheirZones) {
    LocalZone losAngeles("America/Los_Angeles");
    const auto reading = CalendarFiles::readFolder(fixtures);
    EXPECT_EQ(reading.files, 8);
    ASSERT_EQ(reading.skipped.size(), 1u);
    EXPECT_EQ(reading.skipped[0], fixtures + "/personal/broken.ics: not an iCalendar file");
    expectEvents(CalendarFiles::events(*reading.calendars, weekFrom, weekTo), theWeek);
}

TEST(CalendarFiles, RangesTakeWhatOverlapsThem) {
    LocalZone losAngeles("America/Los_Angeles");
    const auto reading = CalendarFiles::readFolder(fixtures);
    struct Case {
        const char* what;
        double from, to;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"a running event is taken", 1797259000, 1797300000, {"Standup"}},
        {"the end is not inside", 1797249600 - 3600, 1797249600, {}},
        {"the all-day event covers its local day", 1797390000, 1797400000, {"Holiday"}},
        {"years later the rule still repeats", 1797580800 + 52 * 7 * 86400.0, 1797580800 + 52 * 7 * 86400.0 + 1,
         {"Weekly review"}},
        {"an empty range", 1797300000, 1797300000, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> titles;
        for (const auto& e : CalendarFiles::events(*reading.calendars, c.from, c.to)) titles.push_back(e.title);
        EXPECT_EQ(titles, c.titles) << c.what;
    }
}

TEST(CalendarFiles, BadTextIsRefusedWithoutHarm) {
    const std::string rule = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20261214T120000Z\r\nRRULE:";
    const std::string cases[] = {
        "",
        "BEGIN:VCALENDAR\r\n",
        "BEGIN:VEVENT\r\nDTSTART:20261214T120000Z\r\nEND:VEVENT\r\n",
        rule + "FREQ=SECONDLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        rule + "FREQ=BOGUS;COUNT=-3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Nowhere/Zone:20261214T120000\r\nDTEND:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:99999999T999999\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    };
    for (const auto& text : cases) {
        const auto reading = CalendarFiles::parse(text);
        ASSERT_TRUE(reading.calendars);
        const auto events = CalendarFiles::events(*reading.calendars, weekFrom, weekTo);
        EXPECT_LE(events.size(), 5001u) << text;  // a rule that never ends is cut, never followed
        for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].start, events[i].start);
    }
}

TEST(CalendarFolder, TheFolderIsReadWatchedAndItsAccessIsTheStores) {
    LocalZone losAngeles("America/Los_Angeles");
    RunLoop loop;
    TempDir home{"vorn-calendars"};
    const std::string folder = home / "calendars";
    CalendarFolder calendars(loop);
    auto turnUntil = [&](const std::function<bool()>& condition) {
        return eventually(condition, 15, [&] { loop.runOnce(0.05); });
    };

    // Named but not there yet: not determined, no events.
    calendars.use(folder);
    EXPECT_EQ(calendars.status(), EventStore::Status::notDetermined);
    EXPECT_TRUE(calendars.events(weekFrom, weekTo).empty());

    // A sync tool makes the folder and its calendars: they are read without being asked.
    std::filesystem::copy(fixtures, folder, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(turnUntil([&] { return calendars.events(weekFrom, weekTo).size() == theWeek.size(); }))
        << calendars.events(weekFrom, weekTo).size();
    EXPECT_EQ(calendars.status(), EventStore::Status::fullAccess);
    EXPECT_EQ(calendars.skipped().size(), 1u);

    // A new event written into a calendar folder as sync tools do (a temporary file renamed in).
    const std::string added = folder + "/personal/added.ics";
    writeText(added + ".tmp",
              "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:added@vorn.test\r\nSUMMARY:Added later\r\n"
              "DTSTART:20261217T090000Z\r\nDTEND:20261217T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    std::filesystem::rename(added + ".tmp", added);
    ASSERT_TRUE(turnUntil([&] { return calendars.events(weekFrom, weekTo).size() == theWeek.size() + 1; }));
    // A calendar removed is gone on the next reading.
    std::filesystem::remove(folder + "/team.ics");
    ASSERT_TRUE(turnUntil([&] { return calendars.events(weekFrom, weekTo).size() == theWeek.size() + 1 - 4; }));

    // Named away: the calendar files are not used.
    calendars.use(std::nullopt);
    EXPECT_FALSE(calendars.folder());
    EXPECT_TRUE(calendars.events(weekFrom, weekTo).empty());
}

}  // namespace
}  // namespace vorn::test
