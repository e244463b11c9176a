#pragma once
// The feedback card: the kind (bug, feature, comment), a title and details, what is sent with the
// report, and SEND; a draft from an agent opens it filled in, saying who drafted it. Sending is
// asynchronous; the status line says how it went and a filed report closes the card after a while.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/geometry/Rect.h"
#include "VornCore/shell/Feedback.h"

namespace vorn {

class Button;
class CardLabel;
class InfoCards;
class TextField;
class TextView;

class FeedbackCard {
public:
    // A report drafted by someone else (an agent) for the person to read and send.
    struct Draft {
        Feedback::Kind kind = Feedback::Kind::bug;
        std::string title, body, via;
    };

    explicit FeedbackCard(InfoCards& cards) : cards_(cards) {}
    FeedbackCard(const FeedbackCard&) = delete;
    FeedbackCard& operator=(const FeedbackCard&) = delete;

    // Opens the card beside `near` (filled in from `draft`), or closes it when it is open without one.
    void toggle(const Rect& near, const std::optional<Draft>& draft);
    void pickKind(Feedback::Kind kind);
    void sendFeedback();
    // Forgets the form's controls (the card closed).
    void forget();

    // The form while it shows (`formField` takes the keyboard when the card opens).
    std::shared_ptr<TextField> formField, fbTitle;
    std::shared_ptr<TextView> fbBody;
    std::shared_ptr<CardLabel> fbStatus;
    Feedback::Kind fbKind = Feedback::Kind::bug;
    std::optional<std::string> fbVia;
    std::map<Feedback::Kind, std::shared_ptr<Button>> fbPills;
    bool fbSending = false;

private:
    void paintKindPills();
    InfoCards& cards_;
};

}  // namespace vorn
