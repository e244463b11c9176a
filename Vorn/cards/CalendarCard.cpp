// The calendar card: this month's grid with today marked, the stardate, and the next three timed
// events of the coming week from the calendar store; without access, why, and one button to ask for
// it or to open the privacy settings. A completed request rebuilds the card on the main thread (the
// store is swapped there too, never on the store's own thread).
#include <time.h>

#include <algorithm>
#include <cmath>

#include "Platform/graphics/Layer.h"
#include "Platform/ui/EventStore.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/VornVersion.h"
#include "Vorn/cards/CalendarCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using K = CardTint::Kind;
// The calendar's first weekday: Sunday (1), as the system's Gregorian calendar has it here.
constexpr int kFirstWeekday = 1;

// Drops the fraction of a second and uses localtime_r, which fills the caller's struct instead of
// a static one shared between calls.
struct tm local(double seconds) {
    const time_t t = time_t(seconds);
    struct tm out {};
    localtime_r(&t, &out);
    return out;
}

// strftime returns 0 when the text does not fit the buffer, so a result too long for it comes back
// as an empty string.
std::string format(double seconds, const char* pattern) {
    struct tm t = local(seconds);
    char buf[128];
    const size_t n = strftime(buf, sizeof buf, pattern, &t);
    return std::string(buf, n);
}

// `month` counts from 1. Century years are leap years only when divisible by 400: February has 29
// days in 2000 and 2024 but 28 in 1900.
int daysIn(int year, int month) {
    static const int table[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return table[month - 1];
}

int statusNumber(EventStore::Status s) { return int(s); }

}  // namespace

// Gathers the event lines before anything is drawn, because the card's height depends on how many
// there are. Positions are then counted down from that height, so a later row has a smaller y.
std::shared_ptr<View> CalendarCard::view(double W) {
    const double nowSeconds = cards_.wallNow();
    const struct tm today = local(nowSeconds);
    const int year = today.tm_year + 1900, month = today.tm_mon + 1, day = today.tm_mday;
    // The weekday of the first: today's weekday stepped back (day - 1) days.
    const int weekdayOfFirst = ((today.tm_wday - (day - 1)) % 7 + 7) % 7 + 1;
    // Example for the first weekday: on a Wednesday the 15th, 3 - 14 = -11, the remainder is -4,
    // and adding 7 gives 3. One more makes it 4, a Wednesday counted from Sunday as 1.
    const auto grid = CardRules::monthGrid(weekdayOfFirst, kFirstWeekday, daysIn(year, month));
    // Without a store the status counts as not determined, so the card offers the button that asks
    // for access.
    const EventStore::Status status = cards_.events ? cards_.events->authorizationStatus() : EventStore::Status::notDetermined;
    std::vector<std::string> lines;
    // The space for the access message and its button; with full access the event lines replace
    // it.
    double eventsArea = 66;
    if (status == EventStore::Status::fullAccess) {
        auto found = cards_.events->events(nowSeconds, nowSeconds + 7 * 86400);
        // All-day events go before the first three are taken, so they cannot use up the places of
        // timed ones.
        found.erase(std::remove_if(found.begin(), found.end(), [](const EventStore::Event& e) { return e.allDay; }), found.end());
        // Events that start at the same moment keep the order the store gave them.
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        for (size_t i = 0; i < found.size() && i < 3; ++i)
            lines.push_back(UnicodeText::upper(format(found[i].start, "%a %H:%M")) + "  " +
                            (found[i].title.empty() ? std::string("\u2014") : found[i].title));
        if (lines.empty()) lines.push_back("NO EVENTS \u00b7 NEXT 7 DAYS");
        eventsArea = 20.0 * double(lines.size());
    }
    const double H = CardRules::calendarHeight(grid.weeks, eventsArea);
    // tm_yday counts from 0, so 1 January becomes day 1.
    const int dayOfYear = today.tm_yday + 1;
    auto view = cards_.card(W, H, format(nowSeconds, "%A \u00b7 %B ") + std::to_string(day) + " " + std::to_string(year) + " \u00b7 SD " +
                               CardRules::stardate(year, dayOfYear));
    const double c = (W - 28) / 7;
    static const char* symbols[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int i = 0; i < 7; ++i)
        view->addSubview(InfoCards::label(symbols[(i + kFirstWeekday - 1) % 7], Theme::display(11), CardTint::of(K::text, 0.4),
                               CGRect(14 + c * i, H - 58, c, 14), TextAlignment::center));
    int d = 1;
    for (int r = 0; r < grid.weeks; ++r) {
        const double y = H - 82 - 24.0 * r;
        for (int j = 0; j < 7; ++j) {
            // Cells before the first and after the last day stay empty. `d` moves on only when a
            // day is drawn: with an offset of 3 the first three cells are skipped and the 1st
            // lands in the fourth column.
            if (r * 7 + j < grid.offset || d > daysIn(year, month)) continue;
            const CGRect cell(14 + c * j, y, c, 18);
            // The mark is added before its number so that the number lies on top of it, in the
            // ground colour for contrast.
            if (d == day) {
                auto mark = std::make_shared<View>(CGRect(cell.minX() + 2, cell.minY() - 1, cell.width() - 4, cell.height() + 2));
                mark->setWantsLayer(true);
                mark->identifier = "cal.today";
                mark->layer()->backgroundColor = InfoCards::color(CardTint::of(K::primary));
                mark->layer()->cornerRadius = 8;
                view->addSubview(mark);
                view->addSubview(InfoCards::label(std::to_string(d), Theme::display(12), CardTint::of(K::ground), cell, TextAlignment::center));
            } else {
                view->addSubview(InfoCards::label(std::to_string(d), InfoCards::mono(12), CardTint::of(K::text, 0.8), cell, TextAlignment::center));
            }
            ++d;
        }
    }
    // The first line below the grid, 6 points lower than where another week would start.
    const double y0 = H - 82 - 24.0 * grid.weeks - 6;
    if (status == EventStore::Status::fullAccess) {
        for (size_t k = 0; k < lines.size(); ++k)
            view->addSubview(InfoCards::label(lines[k], InfoCards::mono(12), CardTint::accentAt(2), CGRect(14, y0 - 20.0 * double(k), W - 28, 16)));
        return view;
    }
    const bool undetermined = status == EventStore::Status::notDetermined;
    view->addSubview(InfoCards::label(undetermined ? "SENSOR ACCESS REQUIRED \u00b7 CALENDAR" : "EVENTS OFFLINE \u00b7 ACCESS DENIED", Theme::display(11),
                           CardTint::accentAt(1), CGRect(14, y0, W - 28, 15)));
    // The handler gets the cards as an argument and captures only the flag, so it holds no pointer
    // to this object.
    auto button = cards_.pillButton(undetermined ? "INITIATE" : "SETTINGS", CardTint::of(K::alert), CGRect(W - 150, y0 - 38, 136, 30),
                             [undetermined](InfoCards& cards, Control&) {
                                 if (undetermined) cards.calendarCard.grantCalendar();
                                 else cards.calendarCard.openCalendarPrivacy();
                             });
    button->identifier = undetermined ? "cal.initiate" : "cal.settings";
    view->addSubview(button);
    return view;
}

// Asks for calendar access and, once answered, logs the outcome and rebuilds the card if it is
// still open. A store is created first when there is none.
void CalendarCard::grantCalendar() {
    if (!cards_.events) cards_.events = std::make_shared<EventStore>();
    const EventStore::Status s0 = cards_.events->authorizationStatus();
    Log::info("calendar: requesting access (status " + std::to_string(statusNumber(s0)) + ")");
    // The answer can arrive after the cards are gone; a weak pointer lets the callback notice that
    // and stop.
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    cards_.events->requestFullAccess([weak, s0](bool granted, std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self) return;
        // The status is read again so it can be compared with the one before the request. If
        // access was not granted and the status has not moved, the last branch below logs it as a
        // denial without a prompt.
        const EventStore::Status s1 = self->events ? self->events->authorizationStatus() : s0;
        if (error) {
            Log::warn("calendar: request failed \u2014 " + *error + " (status " + std::to_string(statusNumber(s1)) + ")");
        } else if (granted || s1 != s0) {
            Log::info(std::string("calendar: granted=") + (granted ? "true" : "false") + " (status " +
                      std::to_string(statusNumber(s1)) + ")");
        } else {
            Log::warn("calendar: denied WITHOUT a prompt \u2014 status still " + std::to_string(statusNumber(s0)) +
                      ". Stale TCC record; try: tccutil reset Calendar " + std::string(kBundleIdentifier));
        }
        // The completion runs on the main loop: the store is swapped where it is read.
        if (granted) self->events = std::make_shared<EventStore>();
        // The user may have closed the card or opened another one meanwhile; that one is left
        // alone.
        if (self->showing() != "cal") return;
        // The anchor is taken before closing, so the rebuilt card opens beside the same place.
        const Rect anchor = self->lastAnchor();
        self->close();
        self->show(self->calendarCard.view(336), "cal", anchor, false);
    });
}

// Opens the calendar section of the macOS privacy settings and closes the card. A later opening
// reads the access status afresh.
void CalendarCard::openCalendarPrivacy() {
    URLOpener::open("x-apple.systempreferences:com.apple.preference.security?Privacy_Calendars");
    cards_.close();
}

}  // namespace vorn
