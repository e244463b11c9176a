#pragma once
// The calendar card: this month's grid with today marked, the stardate, and the next three timed
// events of the coming week from the calendar store; without access, why, and one button to ask for
// it or to open the privacy settings.
#include <memory>

namespace vorn {

class InfoCards;
class View;

class CalendarCard {
public:
    explicit CalendarCard(InfoCards& cards) : cards_(cards) {}
    CalendarCard(const CalendarCard&) = delete;
    CalendarCard& operator=(const CalendarCard&) = delete;

    // The card `width` wide, from the store as it is now.
    std::shared_ptr<View> view(double width);
    // Asks for access; a completed request rebuilds the open card on the main thread.
    void grantCalendar();
    void openCalendarPrivacy();

private:
    InfoCards& cards_;
};

}  // namespace vorn
