/*
 * Reads the JSON about the setup of the messages service and turns it into a checklist for the
 * user. status() decodes a report of steps and the driver's mode, pairEvent() and stepOK() decode
 * the answers of single steps, and rows() joins a report with two facts from its caller into
 * display rows. The step id ties these together, as the key into verbs(), titles() and blurbs(): a
 * new step needs an entry in each to get a command, a title and a text.
 */
#include "VornCore/messages/MessagesSetup.h"

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/Json.h"

#include <nlohmann/json.hpp>

namespace vorn::MessagesSetup {
namespace {

std::optional<std::string> optString(const Json& object, std::string_view key) {
    const std::string* s = JsonPick::string(object, key);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// Takes JSON integers only: 30.0 or "30" gives none, and the caller decides what that means.
std::optional<std::int64_t> integer(const Json& object, std::string_view key) {
    const Json* v = JsonPick::member(object, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<std::int64_t>();
}

}  // namespace

std::string_view rawValue(StepState state) {
    switch (state) {
        case StepState::done: return "done";
        case StepState::todo: return "todo";
        case StepState::blocked: return "blocked";
    }
    return "blocked";
}

// The inverse of rawValue(), matching the exact lower-case words; a new state has to be added to
// both.
std::optional<StepState> stepStateFromRaw(std::string_view raw) {
    if (raw == "done") return StepState::done;
    if (raw == "todo") return StepState::todo;
    if (raw == "blocked") return StepState::blocked;
    return std::nullopt;
}

// An unknown mode counts as not quiet, which keeps ready() false.
bool Status::quiet() const { return mode && *mode == "quiet"; }

bool Status::ready() const {
    // Steps alone are not enough: a report with each step ok but another mode is not ready.
    if (state != "ok" || !quiet()) return false;
    for (const Step& s : steps)
        if (!s.ok) return false;
    return true;
}

// Gives a copy of the first unfinished step in report order. It does not look at the mode, so it
// can give none while ready() is still false.
std::optional<Step> Status::due() const {
    for (const Step& s : steps)
        if (!s.ok) return s;
    return std::nullopt;
}

// Arguments by step id, which differ from the id in places: "pairing" runs "pair" and "bridge"
// runs "install". The "install" row has no entry here because rows() gives it an action kind of
// its own.
const std::map<std::string, std::vector<std::string>>& verbs() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"cookies", {"cookies", "--profile", std::string(chromeProfile)}},
        {"pairing", {"pair", "--json"}},
        {"bridge", {"install"}},
    };
    return table;
}

const std::map<std::string, std::string>& titles() {
    // The "install" entry has to stay, here and in blurbs(): rows() fetches it with at(), which
    // throws when the key is missing.
    static const std::map<std::string, std::string> table = {
        {"install", "INSTALL THE MESSAGES SERVICE"},
        {"cookies", "GOOGLE SIGN-IN"},
        {"pairing", "PAIR YOUR PHONE"},
        {"bridge", "START THE BRIDGE"},
    };
    return table;
}

const std::map<std::string, std::string>& blurbs() {
    static const std::map<std::string, std::string> table = {
        {"install",
         "A separate, open-source (AGPL-3.0) service that lets Vorn read and send your Google Messages texts. It "
         "talks to Google's web client unofficially, so Google can change or block it."},
        {"cookies",
         "SIGN IN opens Chrome in the bridge's own profile, \"Vorn Messages\". Sign in to your Google account there, "
         "close that window, then RUN. Never browse in that profile: the bridge owns its sign-in, and sharing it "
         "with Chrome gets it signed out. macOS may ask once about \"Chrome Safe Storage\"; Always Allow ends it."},
        {"pairing", "Your phone shows three shapes; tap the one Vorn shows here. You have about 30 seconds."},
        {"bridge", "Runs the bridge in quiet mode, so your phone and watch keep buzzing for new texts."},
    };
    return table;
}

std::optional<Status> status(std::string_view output) {
    auto root = JsonPick::parseObject(output);
    if (!root) return std::nullopt;
    // An empty optional compares unequal to 1, so a missing version is refused along with a wrong
    // one.
    if (integer(*root, "v") != 1) return std::nullopt;
    const std::string* state = JsonPick::string(*root, "state");
    const Json* steps = JsonPick::objectList(*root, "steps");
    if (!state || !steps) return std::nullopt;
    Status out;
    out.state = *state;
    for (const Json& e : *steps) {
        const std::string* id = JsonPick::string(e, "id");
        auto ok = JsonPick::boolean(e, "ok");
        // A step without an id or a boolean "ok" is left out, and the rest of the report still
        // counts.
        if (!id || !ok) continue;
        out.steps.push_back({*id, *ok, optString(e, "detail"), optString(e, "fix")});
    }
    // Without a driver object the mode stays empty, and rows() then treats a bridge reported as ok
    // as unfinished.
    if (const Json* driver = JsonPick::object(*root, "driver")) out.mode = optString(*driver, "mode");
    out.provider = optString(*root, "provider");
    return out;
}

std::optional<PairEvent> pairEvent(std::string_view line) {
    auto root = JsonPick::parseObject(line);
    if (!root) return std::nullopt;
    PairEvent out;
    // Looked for first, so a line with both "shape" and "paired" is a shape event. A missing
    // "expires_in" becomes 30, in line with the seconds named in the pairing text of blurbs().
    if (const std::string* shape = JsonPick::string(*root, "shape")) {
        out.kind = PairEvent::Kind::shape;
        out.shape = *shape;
        out.expiresIn = integer(*root, "expires_in").value_or(30);
        return out;
    }
    // A false "paired" also gives a done event; the outcome is in the paired field, not in the
    // kind.
    if (auto paired = JsonPick::boolean(*root, "paired")) {
        out.kind = PairEvent::Kind::done;
        out.paired = *paired;
        out.detail = optString(*root, "detail");
        return out;
    }
    return std::nullopt;
}

std::optional<StepAnswer> stepOK(std::string_view output) {
    auto root = JsonPick::parseObject(output);
    if (!root) return std::nullopt;
    auto ok = JsonPick::boolean(*root, "ok");
    // None means that there was no readable answer, which differs from an answer whose ok is
    // false.
    if (!ok) return std::nullopt;
    return StepAnswer{*ok, optString(*root, "detail")};
}

std::vector<Row> rows(bool installed, const std::optional<Status>& status, bool profileReady) {
    std::vector<Row> out;
    Row install;
    install.id = "install";
    install.title = titles().at("install");
    install.state = installed ? StepState::done : StepState::todo;
    install.detail = blurbs().at("install");
    install.action.kind = installed ? Row::Action::Kind::none : Row::Action::Kind::install;
    out.push_back(std::move(install));

    // A working copy, so the change to the bridge step below leaves the caller's report alone.
    // With no report, the three known steps stand in as unfinished.
    std::vector<Step> steps;
    if (status) steps = status->steps;
    else steps = {{"cookies", false, {}, {}}, {"pairing", false, {}, {}}, {"bridge", false, {}, {}}};
    // A bridge running without quiet mode silences the phone: it is not done until it runs quietly.
    if (status && !status->quiet()) {
        for (Step& s : steps) {
            if (s.id != "bridge") continue;
            // Replaces only a finished bridge step; an unfinished one keeps its own detail. The
            // fix is carried over.
            if (s.ok) s = Step{"bridge", false, "running WITHOUT quiet mode", s.fix};
            break;
        }
    }
    bool dueFound = false;
    for (const Step& s : steps) {
        Row row;
        row.id = s.id;
        if (!installed) row.state = StepState::blocked;
        else if (s.ok) row.state = StepState::done;
        else if (!dueFound) row.state = StepState::todo;
        else row.state = StepState::blocked;
        // Set after the state is chosen; set earlier, the first unfinished step would block
        // itself.
        if (!s.ok) dueFound = true;
        auto title = titles().find(s.id);
        // A step id without a title is still shown, in upper case.
        row.title = title != titles().end() ? title->second : UnicodeText::upper(s.id);
        std::vector<std::string> lines;
        if (auto blurb = blurbs().find(s.id); blurb != blurbs().end()) lines.push_back(blurb->second);
        if (row.state != StepState::done && s.detail) lines.push_back("Now: " + *s.detail);
        for (std::size_t i = 0; i < lines.size(); ++i) row.detail += (i ? "\n" : "") + lines[i];
        // Blocked rows get their fix too, not only the row that is due.
        if (!s.ok) row.fix = s.fix;
        // At most one step row gets an action, the one that is due, and only if verbs() knows its
        // command. Cookies asks for the sign-in until the profile is ready and then runs like the
        // others, with the step id as the key into verbs().
        if (installed && row.state == StepState::todo && verbs().count(s.id)) {
            if (s.id == "cookies" && !profileReady) row.action.kind = Row::Action::Kind::signIn;
            else row.action = {Row::Action::Kind::run, s.id};
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace vorn::MessagesSetup
