/*
 * Turns a question into one route by trying patterns in a fixed order. The question first loses
 * its wake word and outer punctuation; if nothing or only sound markers remain the route is empty,
 * and a closing phrase ends the talk. The first word then decides which patterns are tried: video,
 * message, link, say or start. A pattern with a missing part does not fail but falls through, in
 * the end to kesp with the cleaned question. Agent names are compared through their keys, so case,
 * blanks and punctuation do not count, while the route carries the name as listed.
 */
#include "VornCore/ask/AskRouter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/tv/TVLink.h"

namespace vorn::AskRouter {

namespace U = UnicodeText;

namespace {

// Marks count too, so a combining accent stays with its letter in a key.
bool alphanumeric(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string_view trimChars(std::string_view text, std::string_view chars) {
    while (!text.empty() && chars.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    while (!text.empty() && chars.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
    return text;
}

// Only the text is folded, and only for ASCII letters, so the prefix must be given in lower case.
bool asciiStartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Takes off at most one wake word: "Vorn, tell claude to stop." becomes "tell claude to stop".
// Punctuation inside the question stays.
std::string cleaned(std::string_view question) {
    std::string_view text = U::trimWhite(question);
    for (std::string_view prefix : {std::string_view("computer"), std::string_view("hey vorn"), std::string_view("vorn")}) {
        // A wake word with nothing after it is kept and becomes the question itself.
        if (!asciiStartsWithIgnoringCase(text, prefix) || text.size() <= prefix.size()) continue;
        char after = text[prefix.size()];
        // Without this check "computers" would lose its first eight letters and leave "s".
        if (after != ',' && after != ' ' && after != '.') continue;
        text = trimChars(text.substr(prefix.size()), " ,.");
        break;
    }
    return std::string(trimChars(text, " .?!"));
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < words.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

// Searches again from the start after each cut, so a match formed by a removal goes as well. The
// part must not be empty, since an empty one is found every time and the loop would not end.
std::string removedAll(std::string text, std::string_view part) {
    for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

// Gives 0 for a word that is no ordinal; real choices count from 1, so callers can test the result
// as a condition.
int linkOrdinal(const std::string& word) {
    static const std::map<std::string, int> ordinals = {
        {"last", 1}, {"latest", 1}, {"newest", 1}, {"first", 1}, {"1", 1}, {"one", 1},
        {"2", 2},    {"two", 2},    {"second", 2}, {"3", 3},     {"three", 3}, {"third", 3}};
    auto found = ordinals.find(word);
    return found == ordinals.end() ? 0 : found->second;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Each of these builders sets only the fields its case uses. The others keep their defaults, which
// lets the defaulted comparison treat two routes built from the same values as equal.
Route Route::dispatch(std::string agent, std::string text) {
    Route r{Case::dispatch};
    r.agent = std::move(agent);
    r.text = std::move(text);
    return r;
}

Route Route::start(std::string harness, std::string project) {
    Route r{Case::start};
    r.harness = std::move(harness);
    r.project = std::move(project);
    return r;
}

Route Route::openLink(std::optional<std::string> agent, int index) {
    Route r{Case::openLink};
    r.agent = std::move(agent);
    r.index = index;
    return r;
}

Route Route::kesp(std::string query) {
    Route r{Case::kesp};
    r.text = std::move(query);
    return r;
}

Route Route::tv(std::optional<std::string> text) {
    Route r{Case::tv};
    r.text = std::move(text);
    return r;
}

// An absent agent or text prints as nil for openLink and tv, apart from an empty string, which
// prints as a pair of quotes.
std::string Route::describe() const {
    switch (kind) {
        case Case::dispatch: return "dispatch(agent: " + quoted(agent.value_or("")) + ", text: " + quoted(text.value_or("")) + ")";
        case Case::start: return "start(harness: " + quoted(harness) + ", project: " + quoted(project) + ")";
        case Case::openLink:
            return "openLink(agent: " + (agent ? quoted(*agent) : std::string("nil")) + ", index: " + std::to_string(index) + ")";
        case Case::kesp: return "kesp(" + quoted(text.value_or("")) + ")";
        case Case::tv: return "tv(" + (text ? quoted(*text) : std::string("nil")) + ")";
        case Case::close: return "close";
        case Case::empty: return "empty";
    }
    return "empty";
}

// Entries are lower case without apostrophes, because route looks them up in that form: "That's
// all" is found as "thats all". The whole question must match, so a longer sentence that contains
// "close" does not end the talk.
const std::unordered_set<std::string>& closers() {
    static const std::unordered_set<std::string> set = {
        "close",        "close it",     "close this",     "close that",   "close the chat", "close chat",
        "close voice",  "close the voice", "close the panel", "close panel", "close computer", "thats all",
        "thats it",     "that is all",  "that will be all", "goodbye",    "good bye",       "bye",
        "done",         "dismiss",      "stop listening"};
    return set;
}

std::string key(std::string_view text) {
    const std::string upper = U::upper(text);
    std::string out;
    std::size_t i = 0;
    while (i < upper.size()) {
        const std::size_t begin = i;
        const char32_t c = U::next(upper, i);
        // U::next has moved i past one code point, so this copies all its bytes and never splits a
        // multi-byte character.
        if (alphanumeric(c)) out.append(upper, begin, i - begin);
    }
    return out;
}

// Drops each closed marker and looks for a letter or digit in what remains: "[music] ..." is
// non-speech, "[noise] stop" is not. Text without any marker, even empty text, gives false.
bool isNonSpeech(std::string_view text) {
    if (text.find('*') == std::string_view::npos && text.find('[') == std::string_view::npos) return false;
    char closing = 0;
    std::string kept;
    for (char c : text) {
        if (closing) {
            // Only the matching sign ends a marker, so a star inside brackets is skipped like any
            // other character.
            if (c == closing) closing = 0;
            continue;
        }
        if (c == '*') closing = '*';
        else if (c == '[') closing = ']';
        else kept += c;
    }
    // A marker that is never closed, as in "5 * 3", may be real words, so the text counts as
    // speech.
    if (closing) return false;
    std::size_t i = 0;
    while (i < kept.size())
        if (alphanumeric(U::next(kept, i))) return false;
    return true;
}

std::optional<std::pair<std::string, int>> agentAt(const std::vector<std::string>& words, std::size_t start,
                                                  const std::vector<std::string>& agents) {
    // Two words go first, or "claude 2" would stop at an agent named "claude" when "Claude-2" is
    // listed too. The pair is joined before keying, so it gives CLAUDE2, the key of "Claude-2". If
    // two agents share a key, the one listed first wins.
    for (std::size_t width : {std::size_t(2), std::size_t(1)}) {
        if (start + width > words.size()) continue;
        std::string run;
        for (std::size_t i = start; i < start + width; ++i) run += words[i];
        const std::string wanted = key(run);
        for (const auto& agent : agents)
            if (key(agent) == wanted) return std::make_pair(agent, static_cast<int>(width));
    }
    return std::nullopt;
}

Route route(std::string_view question, const std::vector<std::string>& agents) {
    const std::string q = cleaned(question);
    if (q.empty() || isNonSpeech(q)) return Route::empty();

    // Both the straight and the curly apostrophe go, so either way of typing finds the same
    // closer.
    const std::string plain = removedAll(removedAll(U::lower(q), "'"), "\u2019");
    if (closers().count(plain)) return Route::close();

    std::vector<std::string> words;
    for (auto w : U::split(q, ' ', false)) words.emplace_back(w);
    std::vector<std::string> lower;
    for (const auto& w : words) lower.push_back(U::lower(w));
    // There is a first word here, because q is not empty and cleaning has removed blanks from its
    // start.
    const std::string& first = lower.front();

    static const std::unordered_set<std::string> videoVerbs = {"play", "load", "put", "watch", "show", "open"};
    // Tested before the link pattern, as both accept "open": "open the link on TV" names a screen
    // and a target, so it becomes a tv route and not openLink.
    if (videoVerbs.count(first)) {
        if (TVLink::parse(q, false)) return Route::tv(q);
        static const std::unordered_set<std::string> screens = {"TV", "TELEVISION"};
        static const std::unordered_set<std::string> targets = {"THIS", "THAT", "IT", "CLIPBOARD", "VIDEO", "LINK", "YOUTUBE"};
        bool screen = false, target = false;
        for (const auto& w : words) {
            // Keys are compared here, so "TV," with its comma still counts as the screen.
            const std::string k = key(w);
            screen = screen || screens.count(k);
            target = target || targets.count(k);
        }
        if (screen && target) return Route::tv(std::nullopt);
    }

    static const std::unordered_set<std::string> dispatchVerbs = {"tell", "ask", "hail", "message"};
    if (dispatchVerbs.count(first) && words.size() > 2) {
        if (auto found = agentAt(words, 1, agents)) {
            std::size_t from = 1 + static_cast<std::size_t>(found->second);
            // For "tell claude to run the tests" the agent takes one word, from is 2 and the "to"
            // there is skipped, which leaves "run the tests". After the other verbs a "to" stays
            // in the message.
            if (first == "tell" && from < words.size() && lower[from] == "to") ++from;
            std::string text = joined(words, from, words.size());
            // "tell claude to" has no message left, so it goes on to the later patterns.
            if (!text.empty()) return Route::dispatch(found->first, text);
        }
    }

    if (first == "open" && std::any_of(lower.begin(), lower.end(), [](const std::string& w) { return U::startsWith(w, "link"); })) {
        // Without an ordinal the first choice is meant; with several, the earliest in the question
        // counts.
        int index = 1;
        for (const auto& w : lower)
            if (int n = linkOrdinal(w)) {
                index = n;
                break;
            }
        std::optional<std::string> agent;
        // Looks from the end and stops at the last "from", "in" or "on", whether or not an agent
        // follows. With no agent found there the link route is still given, without a name.
        for (std::size_t i = words.size(); i-- > 0;) {
            if (lower[i] != "from" && lower[i] != "in" && lower[i] != "on") continue;
            if (i + 1 < words.size())
                if (auto found = agentAt(words, i + 1, agents)) agent = found->first;
            break;
        }
        return Route::openLink(agent, index);
    }

    if (first == "say") {
        // The last "to" splits message and agent, so the message may hold a "to" of its own.
        for (std::size_t i = words.size(); i-- > 1;) {
            if (lower[i] != "to") continue;
            if (i + 1 < words.size()) {
                auto found = agentAt(words, i + 1, agents);
                std::string text = joined(words, 1, i);
                // The name must reach the end of the question. In "say run the tests to claude"
                // the "to" is word 4 and the name takes one word, 4 + 1 + 1 = 6 words, so the text
                // is words 1 to 3. One more word after the name sends the question to kesp.
                if (found && i + 1 + static_cast<std::size_t>(found->second) == words.size() && !text.empty())
                    return Route::dispatch(found->first, text);
            }
            break;
        }
    }

    if (first == "start") {
        auto with = std::find(lower.begin(), lower.end(), "with");
        if (with != lower.end() && with + 1 != lower.end()) {
            const std::size_t harnessAt = static_cast<std::size_t>(with - lower.begin()) + 1;
            // In "start one with alpha on My Site" the harness is the single word after "with",
            // and everything after the first "on", "in" or "for" is the project, "My Site". Later
            // prepositions belong to the project name.
            for (std::size_t m = harnessAt; m < lower.size(); ++m) {
                if (lower[m] != "on" && lower[m] != "in" && lower[m] != "for") continue;
                if (m + 1 < words.size()) return Route::start(lower[harnessAt], joined(words, m + 1, words.size()));
                break;
            }
        }
    }

    return Route::kesp(q);
}

}  // namespace vorn::AskRouter
