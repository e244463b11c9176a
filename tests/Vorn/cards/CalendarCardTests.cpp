// The calendar card in each state of the calendar store's access.
#include "tests/Vorn/cards/CardsDesk.h"

namespace vorn::test {
namespace {

// Two openings under different access: first without a grant, which offers the initiate button,
// then denied, which offers the settings button instead.
TEST_F(CardsDesk, CalendarAccessStates) {
    cards->toggleInstrument("cal", 336, bar);
    View* initiate = cards->panel()->contentView()->viewWithIdentifier("cal.initiate");
    ASSERT_TRUE(initiate);
    EventStore::setEvents({{"Standup", 1'750'000'000.0 + 3600, 1'750'000'000.0 + 5400, false},
                           {"Holiday", 1'750'000'000.0 + 100, 1'750'000'000.0 + 86400, true}});
    cards->calendarCard.grantCalendar();
    // Whatever the grant posted to the loop has run before the card is looked at again.
    loop.drain();
    EXPECT_EQ(cards->showing(), "cal");
    EXPECT_FALSE(cards->panel()->contentView()->viewWithIdentifier("cal.initiate"));
    EXPECT_TRUE(logged("calendar: granted=true (status 3)"));
    cards->close();
    // The card is closed before the status changes, so the next toggle builds it afresh under the
    // denied status.
    EventStore::setStatus(EventStore::Status::denied);
    cards->toggleInstrument("cal", 336, bar);
    EXPECT_TRUE(cards->panel()->contentView()->viewWithIdentifier("cal.settings"));
}

}  // namespace
}  // namespace vorn::test
