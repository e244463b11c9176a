// Answering the current tab's question: a pinned prompt's pill, an answer op on a lane, or digit and
// arrow keys typed into a terminal agent, with the check that a digit answer landed.
#include "Vorn/agenttile/QuestionAnswers.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/SorletGate.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/SorletGateRules.h"
#include "VornCore/agenttile/AnswerRoute.h"
#include "VornCore/agenttile/PinnedPrompts.h"
#include "VornCore/agenttile/TabRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Walks from the end, so the latest question wins when the stream holds several. The result is a
// copy and doesn't depend on the list staying unchanged.
std::optional<AgentStream::Item> newestAsk(const std::vector<AgentStream::Item>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == AgentStream::Kind::ask) return *it;
    return std::nullopt;
}

}  // namespace

// Gathers what is known about the prompt, the tab and the newest question into one set of facts,
// lets AnswerRoute choose the route, and carries it out in the switch. Option codes count from
// zero. Callbacks take the tile weakly and lock it again, since it may close before the keys are
// through.
void QuestionAnswers::answer(int code) {
    StreamView& stream = *tile_.stream;
    ScreenPrompts& screens = tile_.screenPrompts();
    AnswerRoute::Facts f;
    f.code = code;
    if (stream.prompt()) f.promptTag = stream.prompt()->tag;
    f.currentValid = tile_.validCurrent();
    TileSession* tab = tile_.currentTab();
    if (tab) {
        f.state = tab->state;
        f.hasLane = tab->lane != nullptr;
        if (tab->lane) f.lanePending = tab->lane->stream.pending();
    }
    f.question = newestAsk(stream.items);
    // A question with no recorded ticks leaves the set empty.
    if (f.question)
        if (auto it = stream.toggled.find(f.question->id); it != stream.toggled.end()) f.ticked = it->second;
    const auto plan = AnswerRoute::plan(f);
    using K = AnswerRoute::Plan::Kind;
    // Answers are input like prompts: a tab the tile may not drive gets none.
    if (tab && plan.kind != K::none && plan.kind != K::sorlet && TabRules::readOnly(tile_.facts(*tab)))
        return tile_.flash("READ-ONLY \u00B7 " + UnicodeText::upper(tab->name) + " \u00B7 NOT ANSWERED");
    // The key names the tab for steps that finish later, when another tab may be current.
    const std::string key = tab ? tile_.pillKey(*tab) : "";
    std::weak_ptr<LinkTile> weak = tile_.weak_from_this();
    switch (plan.kind) {
        case K::none: return;
        case K::sorlet: {
            // The refusal is looked up by tab; if it is gone by now, the answer has nothing to act
            // on.
            auto it = screens.sorletRefusal.find(key);
            if (it == screens.sorletRefusal.end()) return;
            // Copied because the arm callback needs it after this call has returned.
            const SorletRefusal refusal = it->second;
            // Code 1 dismisses the prompt. The dismissal is stored under the process id and the
            // names, so it doesn't cover a refusal with other names.
            if (code == 1) {
                screens.sorletDismissed.insert(PinnedPrompts::sorletKey(tab->pid, refusal.names));
                stream.setPrompt(std::nullopt);
                return;
            }
            // For this kind the tab is only revealed; nothing is armed and the prompt stays.
            if (refusal.kind == SorletRefusal::Kind::keychainACL) {
                if (tile_.onReveal) tile_.onReveal(tab->pid);
                return;
            }
            // Joins the names with commas: A and B become "A, B".
            std::string names;
            for (const auto& n : refusal.names) names += (names.empty() ? "" : ", ") + n;
            tile_.setPlaceholder("SORLET \u00B7 TOUCH ID FOR " + names + "\u2026");
            // The cached status is dropped before arming, so the result from before the unlock
            // isn't used again.
            screens.sorletStatus.erase(SorletGateRules::cacheKey(refusal.names));
            SorletGate::arm(refusal.names, [weak, key, refusal, names](bool ok, std::string message) {
                auto t = weak.lock();
                if (!t) return;
                if (!ok) return t->flash("SORLET \u00B7 " + UnicodeText::upper(message));
                t->flash("SORLET UNLOCKED \u00B7 " + names);
                // Another prompt may have taken the place meanwhile; only a SORLET one is cleared.
                if (t->stream->prompt() && t->stream->prompt()->tag == "SORLET") t->stream->setPrompt(std::nullopt);
                // The retry is sent without naming a tab, so it goes out only while the tab that
                // was refused is still the current one.
                auto* cur = t->currentTab();
                if (cur && t->pillKey(*cur) == key) t->sendHail(PinnedPrompts::sorletRetry(refusal.names));
            });
            return;
        }
        case K::picker: return screens.pickerAnswer(code);
        case K::screen: return screens.screenAnswer(code);
        case K::laneType:
            // Notes the lane and the request that the coming text is to answer; the field is then
            // focused so the user can type it.
            tile_.sender().typedAnswer = HailSender::TypedAnswer{tab->lane->id, plan.requestId};
            tile_.setPlaceholder("TYPE YOUR ANSWER \u00B7 \u21B5 SENDS IT");
            if (tile_.window) tile_.window->makeFirstResponder(tile_.hailField.get());
            return;
        // Unlike laneType this records no request; only the placeholder and the focus change.
        case K::laneChat:
            tile_.setPlaceholder("CHAT \u00B7 " + tab->name + " \u00B7 \u21B5");
            if (tile_.window) tile_.window->makeFirstResponder(tile_.hailField.get());
            return;
        case K::laneAnswer:
            // Checked before answering, so a lane that has dropped isn't reported as answered.
            if (!tab->lane->connected || tab->lane->closed) return tile_.flash(tab->name + " \u00B7 LANE CLOSED \u00B7 NOT ANSWERED");
            tab->lane->answer(plan.requestId, plan.answer);
            tile_.flash("ANSWERED \u00B7 " + UnicodeText::upper(plan.answer));
            return;
        case K::tooMany: return tile_.flash("TOO MANY OPTIONS FOR A DIGIT \u2014 USE THE TERMINAL");
        case K::typeKeys:
        case K::chatKeys: {
            const bool chat = plan.kind == K::chatKeys;
            const std::string name = tab->name;
            // The question is used without a check, so AnswerRoute must choose these kinds, and
            // submit and tick below, only when there is one.
            const std::string qid = f.question->id;
            // Placeholder and focus wait until the keys have gone through; after a failure the
            // field stays as it was.
            tile_.sendKeys(plan.keys, key, [weak, chat, name, qid](bool ok) {
                auto t = weak.lock();
                if (!t) return;
                if (!ok) return t->flash("ANSWER FAILED");
                t->setPlaceholder(chat ? "CHAT \u00B7 " + name + " \u00B7 \u21B5" : "TYPE YOUR ANSWER \u00B7 \u21B5 SENDS IT");
                if (t->window) t->window->makeFirstResponder(t->hailField.get());
                // Turning to chat leaves the question, so its ticks are dropped and the stream is
                // redrawn without them.
                if (chat) {
                    t->stream->toggled.erase(qid);
                    t->stream->setNeedsDisplay();
                }
            });
            return;
        }
        case K::submit:
            tile_.sendKeys(plan.keys, key, [weak](bool ok) {
                if (auto t = weak.lock()) t->flash(ok ? "SUBMITTED" : "SUBMIT FAILED");
            });
            // The ticks are cleared at once, without waiting for the keys' result.
            stream.toggled.erase(f.question->id);
            stream.setNeedsDisplay();
            return;
        case K::tick: {
            const std::string qid = f.question->id;
            const bool ticking = plan.ticking;
            const std::string option = UnicodeText::upper(plan.option);
            tile_.sendKeys(plan.keys, key, [weak, qid, code, ticking, option](bool ok) {
                auto t = weak.lock();
                if (!t) return;
                if (!ok) return t->flash("ANSWER FAILED");
                // The set is looked up again when the keys are done, and created at the first
                // tick. The shown ticks change only after success, which keeps them in step with
                // the terminal.
                auto& set = t->stream->toggled[qid];
                if (ticking) set.insert(code);
                else set.erase(code);
                t->stream->setNeedsDisplay();
                t->flash(std::string(ticking ? "\u2714" : "\u2610") + " " + option + " \u00B7 SUBMIT WHEN DONE");
            });
            return;
        }
        // Sending the digit doesn't prove that the agent took it, so success is flashed first and
        // the screen is then read to see whether the picker has closed.
        case K::single: {
            const std::optional<std::string> qid = f.question ? std::optional(f.question->id) : std::nullopt;
            const std::string name = tab->name;
            tile_.sendKeys(plan.keys, key, [weak, qid, key, code, name](bool ok) {
                auto t = weak.lock();
                if (!t) return;
                if (!ok) return t->flash("ANSWER FAILED");
                // Codes start at zero and the options shown at one: code 0 is flashed as OPTION 1.
                t->flash("ANSWERED \u00B7 OPTION " + std::to_string(code + 1));
                // The pause gives the terminal time to redraw; an earlier read could still find
                // the answered picker.
                RunLoop::main().after(1.2, [weak, qid, key, code, name] {
                    auto t2 = weak.lock();
                    if (!t2) return;
                    t2->screenPrompts().readScreen(key, [weak, qid, key, code, name](std::optional<std::string> text) {
                        auto t3 = weak.lock();
                        // An unreadable screen or a closed picker ends the check quietly, and the
                        // earlier flash stands.
                        if (!t3 || !text || !ScreenPicker::askPickerStillUp(*text)) return;
                        // Remembers which question is stuck; the id is empty when the stream held
                        // none.
                        t3->screenPrompts().askStuckID = qid;
                        Log::warn("link: " + name + " \u2014 answer digit " + std::to_string(code + 1) +
                                  " didn't land (picker still up); SCREEN keys offered");
                        t3->flash("THAT DIDN'T TAKE \u00B7 USE \u2191 \u2193 \u21B5 BELOW");
                        // The tab may have closed during the wait, so it is looked up again before
                        // its screen is offered for answering by keys.
                        if (auto* tab3 = t3->tabByKey(key)) t3->screenPrompts().showUnread(*text, *tab3);
                    });
                });
            });
            return;
        }
    }
}

}  // namespace vorn
