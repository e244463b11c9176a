/*
 * Filters and orders windows and tabs for a typed query. rank folds the query, splits it at white
 * space and takes one of two paths: byScore when search words remain, resting when none do. For
 * scoring, each candidate is folded once by fold, rated word by word in wordScore and summed in
 * score. Equal scores and unscored lists are ordered by restingKey. Nothing is kept between calls.
 */
#include "VornCore/layout/WindowSearch.h"

#include <algorithm>
#include <tuple>

#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::WindowSearch {

namespace {

struct Folded {
    std::string app;
    std::string title;
    std::string appAndTitle;
    std::vector<std::string> appWords;
    std::vector<std::string> titleWords;
};

// The word lists are cut from the folded strings, so they compare directly with query words, which
// rank folds before splitting.
Folded fold(const Candidate& c) {
    Folded f;
    f.app = UnicodeText::folded(c.app);
    f.title = UnicodeText::folded(c.title);
    f.appAndTitle = UnicodeText::folded(c.app + " " + c.title);
    f.appWords = UnicodeText::letterDigitRuns(f.app);
    f.titleWords = UnicodeText::letterDigitRuns(f.title);
    return f;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool someBeginsWith(const std::vector<std::string>& words, std::string_view word) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(word); });
}

// Rates one query word; 0 is no match, higher is better. Query words hold no white space, so a hit
// in appAndTitle lies wholly in the app or wholly in the title. For a window with app "Text
// Editor" and title "Notes", "tex" gives 3, "not" 2 and "edit" 1.
int wordScore(const Candidate& c, const Folded& f, const std::string& word) {
    if (c.isTab()) {
        // A tab is found by its app's name from three characters on. This test comes first, so
        // such a word gives 1 even where the label would give 2.
        if (UnicodeText::characterCount(word) > 2 && someBeginsWith(f.appWords, word)) return 1;
        if (!contains(f.title, word)) return 0;
        return someBeginsWith(f.titleWords, word) ? 2 : 1;
    }
    if (!contains(f.appAndTitle, word)) return 0;
    if (f.app.starts_with(word)) return 3;
    return someBeginsWith(f.titleWords, word) ? 2 : 1;
}

// One unmatched word makes the total 0, which byScore drops, so a result has to match the whole
// query.
int score(const Candidate& c, const std::vector<std::string>& words) {
    const Folded f = fold(c);
    int total = 0;
    for (const std::string& word : words) {
        const int s = wordScore(c, f, word);
        if (s == 0) return 0;
        total += s;
    }
    return total;
}

// A window before its tabs, then tabs by index.
auto tabKey(const Candidate& c) { return std::make_tuple(c.tab.has_value(), c.tab.value_or(0)); }

auto restingKey(const Candidate& c) { return std::make_tuple(c.recency, c.id, tabKey(c)); }

std::vector<Candidate> byScore(const std::vector<std::string>& words, const std::vector<Candidate>& candidates) {
    std::vector<std::pair<int, Candidate>> scored;
    for (const Candidate& c : candidates) {
        if (const int s = score(c, words); s > 0) scored.emplace_back(s, c);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        // The score is negated so that higher ones sort first while recency, id and tab index
        // still sort ascending.
        return std::make_tuple(-a.first, restingKey(a.second)) < std::make_tuple(-b.first, restingKey(b.second));
    });
    std::vector<Candidate> out;
    out.reserve(scored.size());
    for (auto& [s, c] : scored) out.push_back(std::move(c));
    return out;
}

std::vector<Candidate> resting(const std::vector<Candidate>& candidates, bool tabs) {
    std::vector<Candidate> out;
    for (const Candidate& c : candidates) {
        if (c.isTab() == tabs) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& a, const Candidate& b) { return restingKey(a) < restingKey(b); });
    return out;
}

}  // namespace

std::vector<Candidate> rank(std::string_view query, const std::vector<Candidate>& candidates) {
    std::vector<std::string> words = UnicodeText::whitespaceWords(UnicodeText::folded(query));
    const auto isTabWord = [](const std::string& w) { return w == "tab" || w == "tabs"; };
    const bool tabQuery = std::any_of(words.begin(), words.end(), isTabWord);
    if (!tabQuery) return words.empty() ? resting(candidates, false) : byScore(words, candidates);

    // Taken out before scoring; left in, "tab" would itself have to match an app or a label.
    std::erase_if(words, isTabWord);
    if (words.empty()) return resting(candidates, true);
    std::vector<Candidate> tabs;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(tabs),
                 [](const Candidate& c) { return c.isTab(); });
    return byScore(words, tabs);
}

}  // namespace vorn::WindowSearch
