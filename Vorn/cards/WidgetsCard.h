#pragma once
// The bar widgets card: one switch per bar widget, the live AI plan limits pill and the way to the
// feedback card.
#include "VornCore/geometry/Rect.h"

namespace vorn {

class InfoCards;

class WidgetsCard {
public:
    explicit WidgetsCard(InfoCards& cards) : cards_(cards) {}
    WidgetsCard(const WidgetsCard&) = delete;
    WidgetsCard& operator=(const WidgetsCard&) = delete;

    // Opens the card beside `near`, or closes it when it is the one open.
    void toggle(const Rect& near);
    // The live pill: flips the live plan limits and opens the card again after a turn.
    void toggleClaudeLive();
    // The feedback pill: the feedback card in this card's place after a turn.
    void openFeedbackFromWidgets();

private:
    InfoCards& cards_;
};

}  // namespace vorn
