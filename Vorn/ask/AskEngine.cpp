/*
 * Takes a question from typing, the mic or the wake word and turns it into an action, a reply in
 * the panel and, for spoken questions, speech. ask() is the common entry: it first tries the text
 * as the answer to a pending choice, and otherwise opens a new panel turn and acts on the route. A
 * desk question goes through find() to act(), which runs a record, offers buttons or hands over to
 * the agent. Tool runs happen on background threads and post back to the main loop, carrying the
 * turn number so that late output lands under its own question or nowhere. Callbacks that need the
 * engine lock a weak pointer first.
 */
#include "Vorn/ask/AskEngine.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Platform/core/Background.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/URLOpener.h"
#include "VornCore/ask/AskAgentReply.h"
#include "VornCore/ask/AskRouter.h"
#include "VornCore/ask/ChoiceResolver.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/ask/AskAgent.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/voice/MicPermission.h"
#include "Vorn/voice/MicPill.h"
#include "Vorn/voice/WakeListener.h"

namespace vorn {

using Json = nlohmann::json;
using Status = AskPanel::Status;
using Route = AskRouter::Route;
namespace U = UnicodeText;

namespace {

const SRGBColour kAmber{1.0, 176.0 / 255.0, 0, 1};
const SRGBColour kGrey{1, 1, 1, 0.5};
// The theme colours are asked for at each call, not fixed once when the program loads.
SRGBColour accent() { return Theme::accents().front(); }
SRGBColour alert() { return Theme::palette().alert; }

// A steady clock, so only differences between two readings mean anything and a change of the
// system time cannot distort them.
double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Passes repeat until one removes nothing, because cutting one mark can expose another. " ·
// verified —" loses the blank, the dot and the dash in the first pass, the two blanks around the
// word in the second, and ends as "verified".
std::string trimmedRest(std::string_view text) {
    // Blanks, middle dots and em dashes go from both ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view cut : {std::string_view(" "), std::string_view("\u00B7"), std::string_view("\u2014")}) {
            if (U::startsWith(text, cut)) text.remove_prefix(cut.size()), changed = true;
            if (U::endsWith(text, cut)) text.remove_suffix(cut.size()), changed = true;
        }
    }
    return std::string(text);
}

// Fixed words joined to the agents' names as context for the speech listeners: this list for
// push-to-talk in listen(), the next for the wake word in armWake().
const std::vector<std::string> kTalkWords = {"Vorn", "Kesp", "dock", "Wi-Fi", "Bluetooth", "fleet"};
const std::vector<std::string> kWakeWords = {"Mac", "Vorn", "Kesp", "dock", "Wi-Fi", "Bluetooth", "fleet", "battery"};

}  // namespace

std::shared_ptr<AskEngine> AskEngine::make(std::weak_ptr<DeskCore> wm) {
    auto engine = std::shared_ptr<AskEngine>(new AskEngine(std::move(wm)));
    // install() cannot run inside the constructor: weak_from_this() gives an empty pointer until a
    // shared_ptr owns the engine, and every callback would then do nothing.
    engine->install();
    return engine;
}

AskEngine::AskEngine(std::weak_ptr<DeskCore> owner) : wm(std::move(owner)) {
    panel = AskPanel::make();
    voice = VoiceInput::make();
    agent = AskAgent::make();
    // These defaults keep the three hooks callable before the desk puts in its own. "no
    // dispatcher" does not begin with "Hailed", so ask() shows it as a failed hail. play has no
    // default and is tested before use.
    agents = [] { return std::vector<std::string>{}; };
    links = [](const std::optional<std::string>&) { return std::vector<LinkFinder::Harvested>{}; };
    dispatch = [](const std::string&, const std::string&) { return std::string("no dispatcher"); };
}

AskEngine::~AskEngine() {
    // An id of 0 means that no warm-up is waiting, either because it has already fired or because
    // it was not set.
    if (warmTimer_) RunLoop::main().cancel(warmTimer_);
    if (voice) voice->cancel();
}

void AskEngine::install() {
    auto w = weak();
    panel->onSubmit = [w](const std::string& text) {
        // Typed text passes false for spoken, so its answer appears in the panel without being
        // read aloud.
        if (auto self = w.lock()) self->ask(text, false);
    };
    // A press both starts and stops listening, as listen() is a toggle. Letting go therefore has
    // nothing to do, and the release handler below is empty.
    panel->mic->onDown = [w] {
        if (auto self = w.lock()) self->listen();
    };
    panel->mic->onUp = [](double) {};
    voice->onLevel = [w](double level) {
        if (auto self = w.lock()) self->panel->mic->setLevel(level);
    };
    warmTimer_ = RunLoop::main().after(8, [w] {
        if (auto self = w.lock()) {
            // The timer has fired, so its id is forgotten before the destructor could try to
            // cancel it.
            self->warmTimer_ = 0;
            self->warmUp();
        }
    });
}

std::string AskEngine::kesp(const std::vector<std::string>& words, const std::string& caller) {
    if (!KespDoor::present()) return "";
    KespDoor::ensureIndex(caller);
    return KespDoor::exec(words, caller);
}

// Runs a throwaway query whose answer is dropped; what counts is that kesp() ensures the index
// before the first real question needs it. The job uses only static functions, so it does not keep
// the engine alive. Only a run of more than one second is logged.
void AskEngine::warmUp() {
    Background::run("vorn.ask.warm", [] {
        const double start = seconds();
        if (KespDoor::present()) (void)kesp({"--json", "find", "--", "battery"}, "vorn-warm");
        const double took = seconds() - start;
        if (took > 1.0) {
            char line[96];
            std::snprintf(line, sizeof line, "kesp: index warmed at launch in %.1f s", took);
            Log::info(line);
        }
    });
}

// Opening by hand moves the keyboard to the question field. The private present() passes false, so
// an answer that arrives does not take the keyboard from another window.
void AskEngine::open() { panel->present(std::nullopt, true); }

// A dry run: the same router call with the same agent names as in ask(), but nothing is carried
// out and a pending choice is not considered.
std::string AskEngine::route(const std::string& question) { return AskRouter::route(question, agents()).describe(); }

void AskEngine::refreshWake() { WakeListener::shared().refresh(); }

bool AskEngine::wakeRunning() const { return WakeListener::shared().running(); }

std::string AskEngine::agentLabel() {
    // A missing setting and an empty one both fall back to the same name, giving "CLAUDE ·
    // SONNET".
    auto model = UserDefaults::standard().string("ask.model");
    return "CLAUDE \u00B7 " + U::upper(model && !model->empty() ? *model : "sonnet");
}

// Works on grapheme clusters so that a letter and its combining marks stay together. Only a blank,
// tab or newline starts a new word, so "push-to-talk NOW" becomes "Push-to-talk Now".
std::string AskEngine::capitalised(const std::string& text) {
    std::string out;
    bool start = true;
    for (auto piece : U::graphemeClusters(text)) {
        const std::string c(piece);
        out += start ? U::upper(c) : U::lower(c);
        start = c == " " || c == "\t" || c == "\n";
    }
    return out;
}

void AskEngine::ask(const std::string& q, bool spoken) {
    // Tested before the pending choice is looked at, so a cough or background noise neither
    // answers the choice nor discards it. No turn is opened for it either.
    if (AskRouter::isNonSpeech(q)) {
        Log::info("ask: dropped a non-speech transcript \u2014 " + q);
        panel->setStatus(Status::idle);
        if (spoken) panel->setPlaceholder("Heard nothing \u2014 tap the mic to try again");
        return;
    }
    if (pending) {
        // Gives nothing when the text fits none of the offered values or titles; the text is then
        // handled below as a new question.
        auto answer = ChoiceResolver::resolve(q, pending->values, pending->titles);
        if (answer) {
            // The choice is taken out before its action runs. A "Which one?" action calls ask()
            // again with the chosen label, which would match the same pending choice once more and
            // go round without end.
            Pending choice = std::move(*pending);
            pending.reset();
            panel->question(q);
            present();
            Log::info("ask: follow-up \u2014 " + q + " \u2192 " + answer->describe());
            if (answer->kind == ChoiceResolver::Answer::Case::cancel) {
                panel->result("\u00B7", kGrey, "Cancelled", std::nullopt);
                panel->setStatus(Status::idle);
                if (spoken) say("Cancelled.");
            } else if (answer->position < static_cast<int>(choice.actions.size())) {
                // panel->turn is by now the turn opened for this follow-up, so the outcome appears
                // under the answer and not under the first question. A position past the end of
                // the actions does nothing.
                choice.actions[static_cast<size_t>(answer->position)](panel->turn);
            }
            return;
        }
    }
    // A new question drops the old choice, so that a later "on" or "the first one" cannot set off
    // an action offered long before.
    pending.reset();
    // Kept because act() receives only the plan, yet needs the words themselves when nothing
    // matched and the agent is asked.
    lastQuestion = q;
    panel->question(q);
    panel->setStatus(Status::working);
    // The panel comes up before the route is acted on, so progress is visible during slow work.
    // This also restarts the panel's closing timer.
    present();
    Log::info(std::string(spoken ? "ask: spoken \u2014 " : "ask: typed \u2014 ") + q);

    // Agent names are fetched anew for each question, since agents can come and go between two
    // questions.
    const Route r = AskRouter::route(q, agents());
    switch (r.kind) {
        case Route::Case::dispatch: {
            const std::string& name = *r.agent;
            const std::string reply = dispatch(name, *r.text);
            // The reply's first word is the only sign of success. Any other text is taken as the
            // reason for the failure and is shown, and spoken, as it stands.
            if (U::startsWith(reply, "Hailed")) {
                panel->result("\u2192", accent(), "Hailed " + name, *r.text);
                panel->setStatus(Status::done);
                if (spoken) say("Hailed " + name + ".");
            } else {
                panel->result("\u2298", alert(), "Couldn't hail " + name, reply);
                panel->setStatus(Status::failed);
                if (spoken) say(reply);
            }
            break;
        }
        case Route::Case::start: {
            const std::string text = "Starting a " + capitalised(r.harness) + " session on " + r.project +
                                     " isn't built yet. It's in the backlog.";
            panel->line(text, false);
            present();
            if (spoken) say(text);
            break;
        }
        case Route::Case::openLink: {
            const auto found = links(r.agent);
            // The spoken number counts from 1 and the list from 0. "Link 3" with two links gives
            // position 2, which is not below the size of 2, so the reply is "No link 3 there" with
            // "2 links." in the detail.
            const int p = r.index - 1;
            if (p >= 0 && p < static_cast<int>(found.size())) {
                const auto& link = found[static_cast<size_t>(p)];
                const std::string scheme = link.url.scheme();
                if (scheme != "http" && scheme != "https") {
                    // Only web links open from a transcript: another scheme could start any handler.
                    panel->result("?", kGrey, "Not a web link", link.context);
                    panel->setStatus(Status::idle);
                    break;
                }
                URLOpener::open(link.url.absolute());
                panel->result("\u2197", accent(), "Opened " + LinkFinder::shortText(link.url, 60), link.context);
                panel->setStatus(Status::done);
                if (spoken) say("Opened.");
            } else {
                const size_t n = found.size();
                const std::string title = r.index < 2 ? "No link there" : "No link " + std::to_string(r.index) + " there";
                const std::string detail = r.agent ? *r.agent + " has " + std::to_string(n) + (n == 1 ? " link." : " links.")
                                                   : "The current DERODADODE tab has " + std::to_string(n) + ".";
                panel->result("?", kGrey, title, detail);
                panel->setStatus(Status::idle);
            }
            break;
        }
        case Route::Case::kesp: {
            // The turn is read now, since another question may raise panel->turn before the
            // background search returns.
            const int t = panel->turn;
            panel->line("Checking the map\u2026", true);
            find(*r.text, spoken, t);
            break;
        }
        case Route::Case::tv: {
            std::optional<std::pair<bool, Json>> outcome;
            // The result has three forms: nothing when the player cannot be reached, true with an
            // object that may name what is playing, and false with the reason. A missing player
            // and an empty result are both turned into the false form below.
            if (play) outcome = play(r.text);
            if (!outcome) outcome = std::make_pair(false, Json("Vorn is not ready"));
            if (outcome->first) {
                const Json& payload = outcome->second;
                std::string playing;
                if (payload.is_object() && payload.contains("playing") && payload["playing"].is_string())
                    playing = payload["playing"].get<std::string>();
                panel->result("\u25B6", accent(), "Playing on VORN\u00B7TV", playing);
                panel->setStatus(Status::done);
                if (spoken) say("Playing.");
            } else {
                const Json& payload = outcome->second;
                const std::string text = payload.is_string() ? payload.get<std::string>() : payload.dump();
                panel->result("?", kGrey, "Nothing to play", text + " \u2014 copy a YouTube link, then ask again or press \u2726V.");
                panel->setStatus(Status::idle);
                if (spoken) say("There's no YouTube link on the clipboard.");
            }
            break;
        }
        case Route::Case::close:
            Log::info("ask: close \u2014 conversation ended");
            panel->mic->setState(MicPill::State::rest);
            panel->setStatus(Status::idle);
            // present() has already brought the panel up for this turn, so the close request
            // itself is seen briefly before the panel fades.
            panel->dismiss();
            break;
        case Route::Case::empty: break;
    }
}

void AskEngine::find(const std::string& query, bool spoken, int turn) {
    auto w = weak();
    // Obtained here on the main thread, so the background job has a way to send its result back to
    // this loop.
    auto poster = RunLoop::main().poster();
    Background::run("vorn.ask.find", [w, poster, query, spoken, turn] {
        const double t0 = seconds();
        // The "--" ends the options by the usual command-line convention, so a question that
        // begins with a dash is still read as text.
        const std::string found = kesp({"--json", "find", "--", query}, "vorn-ask");
        auto also = KespPlan::also(found);
        // The planner calls back for a record's description when it wants one. Each call is
        // another tool run, which is one more reason for planning to happen on this background
        // thread.
        KespPlan plan = KespPlan::plan(found, [](const std::string& id) -> std::optional<Json> {
            const std::string bytes = kesp({"--json", "describe", "--", id}, "vorn-ask");
            // With exceptions turned off, broken or empty output gives a discarded value. That is
            // not an object, so the record counts as having no description.
            Json described = Json::parse(bytes, nullptr, false);
            if (!described.is_object()) return std::nullopt;
            return described;
        });
        const double map = seconds() - t0;
        // Taken just before posting, so the difference measured on arrival is how long the main
        // thread took to get to the job. A search of 0.7 s and a wait of 0.5 s make 1.2 s, which
        // is logged with both parts.
        const double t1 = seconds();
        poster.post([w, plan, also, spoken, turn, map, t1] {
            auto self = w.lock();
            if (!self) return;
            const double busy = seconds() - t1;
            if (map + busy > 1.0) {
                char line[128];
                std::snprintf(line, sizeof line, "ask: slow hand-off, map %.1f s, main thread busy %.1f s", map, busy);
                Log::info(line);
            }
            self->act(plan, also, spoken, turn);
        });
    });
}

void AskEngine::act(const KespPlan& plan, const std::optional<KespPlan::Row>& also, bool spoken, int turn) {
    // Held until a run finishes, when runRecord() may offer it as an extra button. Assigning it
    // even when empty removes the one left by an earlier question.
    pendingAlso = also;
    // Removes the "Checking the map…" line before the plan's own output is written to the same
    // bubble.
    panel->clear(turn);
    auto w = weak();
    switch (plan.kind) {
        case KespPlan::Case::runNow: runRecord(plan.rows.front(), plan.rows.front().args, spoken, turn); break;
        case KespPlan::Case::choose: {
            const KespPlan::Row row = plan.rows.front();
            panel->setStatus(Status::waiting);
            panel->line(row.label, false, turn);
            std::vector<std::string> titles;
            std::vector<std::function<void(int)>> actions;
            for (const auto& v : plan.values) {
                // Only the caption changes: the button reads "On" while the run still gets "true",
                // the value the tool knows.
                titles.push_back(v == "true" ? "On" : v == "false" ? "Off" : v);
                // The row and value are copied into the action, as the plan is gone by the time a
                // button is pressed.
                actions.push_back([w, row, v, spoken](int t) {
                    if (auto self = w.lock()) self->runRecord(row, {v}, spoken, t);
                });
            }
            offer(titles, plan.values, turn, spoken, std::move(actions));
            break;
        }
        case KespPlan::Case::settings: {
            const KespPlan::Row row = plan.rows.front();
            panel->setStatus(Status::waiting);
            panel->line(row.label + " needs you in Settings.", false, turn);
            // No arguments are passed, whatever the row holds, and spoken is false, so opening
            // Settings is not read aloud even after a spoken question.
            offer({"Open Settings"}, {}, turn, spoken, {[w, row](int t) {
                      if (auto self = w.lock()) self->runRecord(row, {}, false, t);
                  }});
            break;
        }
        case KespPlan::Case::pick: {
            panel->setStatus(Status::waiting);
            panel->line("Which one?", false, turn);
            std::vector<std::string> titles;
            std::vector<std::function<void(int)>> actions;
            for (const auto& row : plan.rows) {
                titles.push_back(row.label);
                // Picking asks the label as a fresh question, so it opens a turn of its own and
                // passes through the router again. The turn number given to the action is
                // therefore ignored.
                actions.push_back([w, label = row.label, spoken](int) {
                    if (auto self = w.lock()) self->ask(label, spoken);
                });
            }
            offer(titles, {}, turn, spoken, std::move(actions));
            break;
        }
        case KespPlan::Case::none:
            logMiss(lastQuestion);
            askAgent(lastQuestion, spoken, turn);
            break;
    }
}

void AskEngine::offer(const std::vector<std::string>& titles, const std::vector<std::string>& values, int turn, bool spoken,
                      std::vector<std::function<void(int)>> actions) {
    // Stored before the mic can open, so that a typed or spoken reply finds it in ask(). titles
    // and actions must have the same length, because the loop below reads one action for each
    // title; values may be empty.
    pending = Pending{values, titles, actions};
    auto w = weak();
    std::vector<std::pair<std::string, std::function<void()>>> buttons;
    for (size_t i = 0; i < titles.size(); ++i)
        buttons.push_back({titles[i], [w, action = actions[i], turn] {
                               // A click settles the choice just as a typed answer does. Without
                               // this the choice would stay pending, and a label passed to ask()
                               // would be matched against it again.
                               if (auto self = w.lock()) self->pending.reset();
                               action(turn);
                           }});
    panel->buttons(buttons, turn);
    // A choice that arose from speech can be answered by speech: the mic opens again shortly after
    // the buttons appear.
    if (spoken)
        RunLoop::main().after(0.2, [w] {
            if (auto self = w.lock()) self->listen();
        });
}

AskEngine::VerdictLook AskEngine::verdictLook(const std::string& summary) {
    auto rest = [&](std::string_view glyph) -> std::optional<std::string> {
        // glyph.size() counts bytes, not characters, and "✓" takes three in UTF-8. The cut stays
        // in range because rest() is called only after the summary was found to start with that
        // glyph.
        std::string r = trimmedRest(std::string_view(summary).substr(glyph.size()));
        if (r.empty()) return std::nullopt;
        return r;
    };
    // The leading glyph alone decides the look. "↗ · needs you" becomes an amber arrow with the
    // status waiting and the detail "needs you"; a glyph with nothing after it has no detail.
    if (U::startsWith(summary, "\u2197")) return {"\u2197", kAmber, Status::waiting, rest("\u2197")};
    if (U::startsWith(summary, "\u2298")) return {"\u2298", alert(), Status::failed, rest("\u2298")};
    if (U::startsWith(summary, "\u2260")) return {"\u2260", alert(), Status::failed, rest("\u2260")};
    if (U::startsWith(summary, "?")) return {"?", kAmber, Status::waiting, rest("?")};
    if (U::startsWith(summary, "\u2713")) {
        auto r = rest("\u2713");
        if (r) {
            // A bare "✓ verified" becomes a sentence. Otherwise the word is removed wherever it
            // comes before a dot: "✓ verified · Wi-Fi on" leaves "Wi-Fi on".
            if (*r == "verified") r = "Done, and checked.";
            else
                for (size_t at; (at = r->find("verified \u00B7 ")) != std::string::npos;) r->erase(at, std::string("verified \u00B7 ").size());
        }
        return {"\u2713", accent(), Status::done, r};
    }
    // With no known glyph nothing is cut off: the whole summary is the detail, and the run counts
    // as done.
    return {"\u2022", SRGBColour{1, 1, 1, 0.6}, Status::done, summary};
}

// args is used instead of row.args, so one row can run with the plan's arguments, with one chosen
// value or with none. The row still supplies the id and the label.
void AskEngine::runRecord(const KespPlan::Row& row, const std::vector<std::string>& args, bool spoken, int turn) {
    panel->clear(turn);
    panel->setStatus(Status::working);
    panel->line(row.label + (row.latency == "slow" ? " \u2014 working\u2026 (this one is slow)" : " \u2014 working\u2026"), true, turn);
    auto w = weak();
    auto poster = RunLoop::main().poster();
    Background::run("vorn.ask.run", [w, poster, row, args, spoken, turn] {
        std::vector<std::string> words = {"--json", "run", row.id, "--"};
        words.insert(words.end(), args.begin(), args.end());
        const std::string ran = kesp(words, "vorn-ask");
        poster.post([w, row, args, spoken, turn, ran] {
            auto self = w.lock();
            if (!self) return;
            auto& panel = *self->panel;
            // Takes away the "working…" line. If the turn has left the panel by now, this and the
            // calls after it change no bubble, though setStatus() still changes the dot.
            panel.clear(turn);
            const VerdictLook look = verdictLook(KespPlan::summary(ran));
            panel.result(look.glyph, look.colour, row.label, look.detail, turn);
            panel.setStatus(look.status);
            std::vector<std::pair<std::string, std::function<void()>>> buttons;
            if (auto fix = KespPlan::fixCommand(ran)) {
                std::vector<std::string> pieces;
                for (auto p : U::split(*fix, ' ', false)) pieces.emplace_back(p);
                // The command comes as a shell line, but kesp() adds the tool itself. "kesp setup
                // audio" is therefore cut down to the words "setup" and "audio".
                size_t from = 0;
                while (from < pieces.size() && pieces[from] == "kesp") ++from;
                std::vector<std::string> fixWords(pieces.begin() + static_cast<long>(from), pieces.end());
                auto wk = self->weak();
                buttons.push_back({"Set up", [wk, fixWords, row, args, spoken, turn] {
                                       if (auto s = wk.lock()) s->setUp(fixWords, row, args, spoken, turn);
                                   }});
            }
            // The second match is offered once and then forgotten, so running it or trying again
            // does not offer it anew. It is skipped when it is the record that has just run.
            if (self->pendingAlso && self->pendingAlso->id != row.id) {
                const KespPlan::Row also = *self->pendingAlso;
                self->pendingAlso.reset();
                std::string title = also.label;
                if (!also.args.empty()) {
                    title += " \u00B7 ";
                    // The arguments are shown with the label, so "Volume" with the argument 50
                    // reads "Volume · 50".
                    for (size_t i = 0; i < also.args.size(); ++i) title += (i ? " " : "") + also.args[i];
                }
                auto wk = self->weak();
                buttons.push_back({title, [wk, also, spoken, turn] {
                                       if (auto s = wk.lock()) s->runRecord(also, also.args, spoken, turn);
                                   }});
            }
            // These buttons bypass offer(), so no choice is pending and a typed reply to them
            // counts as a new question.
            if (!buttons.empty()) panel.buttons(buttons, turn);
            if (spoken) self->say(row.label + ". " + look.detail.value_or(""));
        });
    });
}

// The setup's output is not examined, since the person still has to confirm in Shortcuts. The
// original record and arguments are carried along so that "Try again" repeats exactly the same
// run.
void AskEngine::setUp(const std::vector<std::string>& words, const KespPlan::Row& then, const std::vector<std::string>& args,
                      bool spoken, int turn) {
    panel->clear(turn);
    panel->line("Setting up \u2014 click \u201cAdd Shortcut\u201d in Shortcuts when it asks.", true, turn);
    auto w = weak();
    auto poster = RunLoop::main().poster();
    Background::run("vorn.ask.setup", [w, poster, words, then, args, spoken, turn] {
        (void)kesp(words, "vorn-ask");
        poster.post([w, then, args, spoken, turn] {
            auto self = w.lock();
            if (!self) return;
            self->panel->clear(turn);
            self->panel->line("When the Shortcuts are added, try again.", false, turn);
            auto wk = self->weak();
            self->panel->buttons({{"Try again: " + then.label, [wk, then, args, spoken, turn] {
                                       if (auto s = wk.lock()) s->runRecord(then, args, spoken, turn);
                                   }}},
                                 turn);
        });
    });
}

void AskEngine::askAgent(const std::string& question, bool spoken, int turn) {
    panel->clear(turn);
    const std::string label = agentLabel();
    panel->line(label + " \u00B7 thinking\u2026", true, turn);
    panel->setStatus(Status::working);
    // Gives the agent five minutes. The shorter time set by present() could otherwise close the
    // panel while it is still thinking.
    panel->zireOpen(300);
    auto w = weak();
    // The agent has one such handler, so each new question replaces it and later permission
    // requests appear in the newest turn.
    agent->onPermit = [w, turn](const std::string& request, const std::vector<std::string>& answers,
                                std::function<void(const std::string&)> reply) {
        auto self = w.lock();
        if (!self) return;
        self->panel->line("Allow: " + request + "?", false, turn);
        std::vector<std::pair<std::string, std::function<void()>>> buttons;
        // The button shows "Allow Once", but the agent gets back its own wording, "allow once".
        for (const auto& a : answers) buttons.push_back({capitalised(a), [reply, a] { reply(a); }});
        self->panel->buttons(buttons, turn);
        self->panel->setStatus(Status::waiting);
        self->present();
    };
    // Handles answers and failures alike: a leading "⊘" selects the failed look. present() brings
    // the panel back if it was closed in the meantime. Speech uses the reply's separate spoken
    // part when there is one and the shown body otherwise.
    auto onReply = [w, turn, spoken](const std::string& r) {
        auto self = w.lock();
        if (!self) return;
        const auto split = AskAgentReply::split(r);
        self->panel->clear(turn);
        const bool failed = U::startsWith(r, "\u2298");
        self->panel->result(failed ? "\u2298" : "\u2726", failed ? alert() : accent(), agentLabel(), split.body, turn);
        self->panel->setStatus(failed ? Status::failed : Status::done);
        self->present();
        if (spoken) self->say(split.say.value_or(split.body));
    };
    // The callback is handed to the agent itself, so holding the agent strongly in it could keep
    // the agent alive through its own callback.
    std::weak_ptr<AskAgent> asking = agent;
    agent->whenReady([asking, question, label, onReply](std::shared_ptr<LaneLink> lane, const std::string& why) {
        auto a = asking.lock();
        if (!a) return;
        // No lane means the agent did not start. The reason goes through onReply, so it replaces
        // the "thinking…" line and is also spoken if the question was.
        if (!lane) return onReply("\u2298 The ASK agent couldn't start (" + why + ").");
        a->send(question, onReply);
        Log::info("ask-agent: \u2192 " + label + ": " + question);
    });
}

void AskEngine::say(const std::string& text) {
    std::string spoken;
    for (auto piece : U::graphemeClusters(text)) {
        // Check marks are left out and middle dots become commas, so the voice hears pauses
        // instead of symbols: "Wi-Fi · on" is passed as "Wi-Fi , on".
        if (piece == "\u2713") continue;
        spoken += piece == "\u00B7" ? std::string(",") : std::string(piece);
    }
    auto tool = VoiceInput::probe();
    // Without the voice tool the answer is simply not spoken; the panel still shows it. The launch
    // below is detached, so speaking does not hold up the main thread.
    if (!tool) return;
    (void)ChildProcess::launchDetached({tool->bin, "say", spoken}, Environment::all());
}

void AskEngine::logMiss(const std::string& question) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char at[32];
    std::strftime(at, sizeof at, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const Json line = {{"at", at}, {"asked", question}};
    // One JSON object to a line. Invalid UTF-8 in the question is replaced, because dump() would
    // otherwise throw on it.
    Log::appendSidecar("ask-misses.jsonl", line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

void AskEngine::listen() {
    if (voice->listening()) {
        voice->stop();
        return;
    }
    // The agent is started while the person is still speaking, which shortens the wait if the
    // question ends up with it.
    agent->warm();
    auto w = weak();
    // Installed before start(), so that an ending which comes at once still finds its handler.
    voice->onEnd = [w](const VoiceInput::End& end) {
        auto self = w.lock();
        if (!self) return;
        self->panel->mic->setState(MicPill::State::rest);
        self->panel->setPlaceholder("Ask the computer\u2026");
        switch (end.kind) {
            case VoiceInput::End::Case::text: self->ask(end.text, true); break;
            case VoiceInput::End::Case::trouble:
                if (end.text == "mic_blocked") {
                    URLOpener::open(MicPermission::kPrivacyPane);
                    self->panel->line("The mic is blocked for Vorn. Opened Settings \u2192 Microphone.", false);
                } else {
                    self->panel->line("Voice failed (" + end.text + ").", false);
                }
                self->present();
                break;
            case VoiceInput::End::Case::empty:
                self->panel->setStatus(Status::idle);
                self->panel->setPlaceholder("Heard nothing \u2014 tap the mic to try again");
                break;
        }
    };
    const std::string context = VoiceStream::contextLine(agents(), kTalkWords, 600);
    // start() returns a reason when it refuses and nothing when it succeeds. The mic and status
    // change only afterwards, so a refusal does not show the listening look.
    if (auto refused = voice->start(context)) {
        panel->line(capitalised(*refused), false);
        present();
        return;
    }
    voice->takeFirstUtterance = true;
    panel->mic->setState(MicPill::State::listening);
    panel->setStatus(Status::listening);
    panel->setPlaceholder("Listening\u2026 a pause sends it");
    present();
}

void AskEngine::armWake() {
    auto& wake = WakeListener::shared();
    auto w = weak();
    wake.onWake = [w] {
        auto self = w.lock();
        if (!self) return;
        self->agent->warm();
        self->panel->setPlaceholder("Listening\u2026 say the command");
        self->panel->mic->setState(MicPill::State::listening);
        self->panel->setStatus(Status::listening);
        self->present();
        // Each wake takes a new number and the timer below remembers it. If wake 3 is followed by
        // a command, the number becomes 4 and the timer holding 3 does nothing; a second wake also
        // gets its own full eight seconds.
        const int seq = ++self->wakeSeq;
        RunLoop::main().after(8.0, [w, seq] {
            auto s = w.lock();
            if (!s || s->wakeSeq != seq || s->panel->mic->state() != MicPill::State::listening) return;
            s->panel->mic->setState(MicPill::State::rest);
            s->panel->setStatus(Status::idle);
            s->panel->setPlaceholder("Didn't catch that \u2014 pause, then \u201cComputer, \u2026\u201d");
        });
    };
    wake.onCommand = [w](const std::string& words) {
        auto self = w.lock();
        if (!self) return;
        // Makes the waiting "Didn't catch that" timer stale before the command is handled.
        ++self->wakeSeq;
        self->panel->mic->setState(MicPill::State::rest);
        self->panel->setPlaceholder("Ask the computer\u2026");
        self->ask(words, true);
    };
    wake.onTimeout = [w] {
        auto self = w.lock();
        if (!self) return;
        self->panel->mic->setState(MicPill::State::rest);
        self->panel->dismiss();
    };
    // Set before refresh(), so that it is in place when the listener starts. The agent names are
    // those of this moment; later agents are included only when armWake() runs again.
    wake.context = VoiceStream::contextLine(agents(), kWakeWords, 600);
    wake.refresh();
}

}  // namespace vorn
