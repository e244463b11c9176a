/*
 * Answers the ask and feedback verbs without a panel or card: calls leave a log line, and the
 * feedback form also records its state.
 */
#include "Vorn/desk/DeskServices.h"

#include "Vorn/base/Log.h"

namespace vorn {

void AskService::open() { Log::info("interim: ask.open() \u2014 the ask assistant is not connected"); }

void AskService::listen() { Log::info("interim: ask.listen() \u2014 the ask assistant is not connected"); }

// Logs the question's size in bytes, not its text.
void AskService::ask(const std::string& question, bool spoken) {
    Log::info(std::string("interim: ask.ask(") + (spoken ? "spoken" : "typed") + ", " + std::to_string(question.size()) +
              " bytes) \u2014 the ask assistant is not connected");
}

std::string AskService::route(const std::string&) { return "off"; }

// Does not toggle: a second call keeps the card open and replaces the draft, which stays in
// `shown` after `close`.
void FeedbackCards::presentFeedback(const Rect& near, const FeedbackDraft& draft) {
    open_ = true;
    shown = draft;
    Log::info("interim: cards.toggleFeedback(near: " + std::to_string(int(near.x)) + "," + std::to_string(int(near.y)) +
              ") \u2014 the feedback card is not connected");
}

}  // namespace vorn
