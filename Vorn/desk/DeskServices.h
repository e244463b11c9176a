#pragma once
// Services the desk's verbs reach that show nothing of their own yet, each behind the interface the
// verbs use, with a stand-in that answers as the service does with nothing to offer: the ask engine
// off, no feedback card on screen, nothing recoverable.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/SessionLedger.h"
#include "VornCore/control/FeedbackDraft.h"
#include "VornCore/geometry/Rect.h"

namespace vorn {

// The ask assistant: its panel, push-to-talk, typed and spoken questions, and the route a question
// takes, as text; the wake word listener's state.
class AskService {
public:
    virtual ~AskService() = default;
    virtual void open();
    virtual void listen();
    virtual void ask(const std::string& question, bool spoken);
    virtual std::string route(const std::string& question);
    // Starts or stops the wake listener as the "voice.wake" default says; whether it runs.
    virtual void refreshWake() {}
    virtual bool wakeRunning() const { return false; }
    // Connects the wake listener to the service once the desk has started.
    virtual void armWake() {}
};

// The feedback card next to the console.
class FeedbackCards {
public:
    virtual ~FeedbackCards() = default;
    virtual bool feedbackOpen() const { return open_; }
    virtual void close() { open_ = false; }
    // Opens the form next to `near` (bottom-left-origin screen coordinates), prefilled from the draft.
    virtual void presentFeedback(const Rect& near, const FeedbackDraft& draft);
    std::optional<FeedbackDraft> shown;

protected:
    bool open_ = false;
};

}  // namespace vorn
