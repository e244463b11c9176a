/*
 * Works out which stretches of a text the spell checker should leave alone. update rebuilds the
 * context terms of a conversation from the glossary, the names in it and name-like words used in
 * several recent messages; ignore adds terms by hand, which last until the conversation changes or
 * is closed. protectedRanges finds both kinds of term in a text and joins them with the code
 * spans, links and technical tokens from neverCorrectRanges. update must have set a conversation
 * before ignore has any effect. Ranges count UTF-16 units, and terms are compared in canonical
 * form.
 */
#include "VornCore/messages/SpellShield.h"

#include "VornCore/text/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <map>

namespace vorn {
namespace {

// An apostrophe or hyphen belongs to a word only singly and between letters: "rock-solid" is one
// word, "a--b" is two, and "well-" matches without its hyphen. Digits end a word.
const IcuRegex& wordPattern() {
    static const IcuRegex re("[\\p{L}\\p{M}]+(?:['\u2019\\-][\\p{L}\\p{M}]+)*");
    return re;
}
const IcuRegex& linkPattern() {
    // The scheme run is possessive: it cannot hold the ":" that must follow it, so no answer changes.
    static const IcuRegex re("(?i)(?:[a-z][a-z0-9+.-]*+://|mailto:|www\\.)[^\\s<>\"`]+");
    return re;
}
const IcuRegex& tokenPattern() {
    static const IcuRegex re("[\\p{L}\\p{M}\\p{N}_@~./:\\\\-]+");
    return re;
}

std::u16string toUtf16(std::string_view text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

// Canonical UTF-8 form of a stretch of UTF-16 text, the form terms are kept in.
std::string canonical(std::u16string_view text) {
    // This constructor aliases the caller's characters instead of copying them; false says that
    // they need not end in a NUL, as a slice does not.
    icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
    std::string utf8;
    u.toUTF8String(utf8);
    return UnicodeText::nfc(utf8);
}

// The matches of a pattern under the time limit; a search that runs out of time gives none, which
// only means the spell checker may flag something it would have left alone.
std::vector<IcuRegex::Range> wholeMatches(const IcuRegex& re, std::u16string_view text) {
    std::vector<IcuRegex::Range> out;
    auto found = re.rangesWithin(text, IcuRegex::outsideTextLimit);
    if (!found) return out;
    for (const auto& m : *found)
        if (m.groups[0]) out.push_back(*m.groups[0]);
    return out;
}

std::u16string_view slice(std::u16string_view text, IcuRegex::Range r) {
    return text.substr(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length));
}

bool isLineTerminator(char16_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whether the end-of-text assertion holds at p: the end, or just before one final line terminator.
bool atEnd(std::u16string_view t, std::size_t p) {
    // A final CR LF counts as one terminator, so for "ab\r\n" the test already holds at 2. p must
    // not exceed the text's length.
    const std::size_t n = t.size();
    if (p == n) return true;
    if (p + 1 == n && isLineTerminator(t[p])) return true;
    return p + 2 == n && t[p] == u'\r' && t[p + 1] == u'\n';
}

}  // namespace

// Entries enter the term set as written, without canonical(), and are compared with whole matches
// of wordPattern, case included. A new entry must therefore be in composed form and a single word;
// one with a space or digit would not be found.
const std::vector<std::string>& SpellShield::glossary() {
    static const std::vector<std::string> words = {"Vorn", "Mirel", "DERODADODE", "HAIL", "vell",  "drane", "kesp",
                                                   "gorb", "quon",  "sorlet",     "Palvek", "MBP", "MBA"};
    return words;
}

std::set<std::string> SpellShield::ignoredWords() const {
    std::set<std::string> out = contextTerms_;
    out.insert(manualTerms_.begin(), manualTerms_.end());
    return out;
}

void SpellShield::update(const std::optional<std::string>& conversationID, const MessagesProvider::Thread* thread,
                         const std::vector<MessagesProvider::Message>& messages) {
    if (!conversationID) {
        conversationID_.reset();
        contextTerms_.clear();
        manualTerms_.clear();
        return;
    }
    // The comparison has to come before the assignment below, or the old conversation's manual
    // terms would survive the switch. A repeated update for the same conversation keeps them.
    if (conversationID_ != conversationID) manualTerms_.clear();
    conversationID_ = conversationID;
    contextTerms_ = std::set<std::string>(glossary().begin(), glossary().end());
    const std::size_t first = messages.size() > recentLimit ? messages.size() - recentLimit : 0;

    std::vector<std::string> names;
    if (thread) {
        names.push_back(thread->name);
        names.insert(names.end(), thread->members.begin(), thread->members.end());
    }
    for (std::size_t i = first; i < messages.size(); ++i)
        if (messages[i].sender) names.push_back(messages[i].sender->name);
    // Each word of a name becomes a term of its own, without the isNameLike test: "Book club"
    // gives "Book" and "club".
    for (const std::string& name : names) {
        std::u16string u = toUtf16(name);
        for (auto r : wholeMatches(wordPattern(), u)) contextTerms_.insert(canonical(slice(u, r)));
    }

    std::map<std::string, int> messagesUsing;
    for (std::size_t i = first; i < messages.size(); ++i) {
        std::u16string u = toUtf16(messages[i].text);
        auto shielded = neverCorrectRanges(u);
        // A set, so that a word counts once per message: written three times in one message, it
        // still needs a second message to become a term.
        std::set<std::string> here;
        for (auto r : wholeMatches(wordPattern(), u)) {
            if (intersects(r, shielded)) continue;
            if (!isNameLike(slice(u, r))) continue;
            here.insert(canonical(slice(u, r)));
        }
        for (const std::string& w : here) ++messagesUsing[w];
    }
    for (const auto& [word, count] : messagesUsing)
        if (count > 1) contextTerms_.insert(word);
}

void SpellShield::ignore(std::string_view word) {
    if (!conversationID_) return;
    std::u16string u = toUtf16(word);
    for (auto r : wholeMatches(wordPattern(), u)) {
        // Only a string that is one word from end to end is taken; "two words" or "abc1" adds
        // nothing.
        if (r.location == 0 && static_cast<std::size_t>(r.length) == u.size()) {
            manualTerms_.insert(canonical(u));
            return;
        }
    }
}

std::vector<SpellShield::Range> SpellShield::protectedRanges(std::u16string_view text) const {
    std::set<std::string> terms = ignoredWords();
    std::vector<Range> ranges = neverCorrectRanges(text);
    // A word is looked up whole, so the term "Vorn" does not cover "Vorn-like".
    for (auto r : wholeMatches(wordPattern(), text))
        if (terms.count(canonical(slice(text, r)))) ranges.push_back(r);
    return merged(std::move(ranges));
}

std::vector<SpellShield::Range> SpellShield::codeSpans(std::u16string_view t) {
    // One pass. The span that opens with a run of k backticks ends at the first place where a run of
    // at least k backticks ends (its last k close it) or where the text ends, before one final line
    // terminator; that is the earliest place the lazy pattern could stop, found without retrying.
    std::vector<Range> out;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        if (t[i] != u'`') {
            ++i;
            continue;
        }
        std::size_t k = 0;
        while (i + k < n && t[i + k] == u'`') ++k;
        std::size_t p = i + k, end = n;
        while (p <= n) {
            // This must come before t[p] is read: p can equal n, where atEnd answers true.
            if (atEnd(t, p)) {
                end = p;
                break;
            }
            if (t[p] == u'`') {
                std::size_t m = 0;
                while (p + m < n && t[p + m] == u'`') ++m;
                // A shorter run is content, a longer one closes too. In "``a`b``" k is 2, the
                // single backtick at 3 is passed over and the run at 5 ends the span at 7.
                if (m >= k) {
                    // Before the run's closing k backticks the end-of-text test cannot hold (they are
                    // not line terminators), so the run's end closes the span.
                    end = p + m;
                    break;
                }
                p += m;
                continue;
            }
            ++p;
        }
        out.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(end - i)});
        i = std::max(end, i + k);
    }
    return out;
}

std::vector<SpellShield::Range> SpellShield::neverCorrectRanges(std::u16string_view text) {
    std::vector<Range> ranges = codeSpans(text);
    auto links = wholeMatches(linkPattern(), text);
    ranges.insert(ranges.end(), links.begin(), links.end());
    for (Range r : wholeMatches(tokenPattern(), text)) {
        // Without this, the full stop in "end." would make a plain word look like a file name.
        // "a.b." still keeps "a.b", and "..." shrinks to nothing and is skipped before token[0] is
        // read.
        while (r.length > 0) {
            char16_t last = text[static_cast<std::size_t>(r.location + r.length - 1)];
            if (last != u'.' && last != u':') break;
            --r.length;
        }
        std::u16string_view token = slice(text, r);
        if (token.empty()) continue;
        bool keep = token[0] == u'@' || token.find(u'_') != token.npos || token.find(u'.') != token.npos ||
                    token.find(u"::") != token.npos || token.find(u'/') != token.npos ||
                    token.find(u'\\') != token.npos;
        // A token without any of those signs is still kept whole for one numeric character, as in
        // "v2". U16_NEXT reads a surrogate pair as one character.
        for (std::size_t i = 0; !keep && i < token.size();) {
            UChar32 c;
            U16_NEXT(token.data(), i, token.size(), c);
            keep = UnicodeText::isNumeric(static_cast<char32_t>(c));
        }
        if (keep) ranges.push_back(r);
    }
    return merged(std::move(ranges));
}

bool SpellShield::intersects(Range range, const std::vector<Range>& ranges) {
    if (range.location == notFound || range.length <= 0 || ranges.empty()) return false;
    // Ends are exclusive, so ranges that only touch do not intersect; 64 bits keep the sum from
    // overflowing.
    const std::int64_t start = range.location, end = start + range.length;
    for (const Range& r : ranges) {
        std::int64_t lo = std::max<std::int64_t>(start, r.location);
        std::int64_t hi = std::min<std::int64_t>(end, std::int64_t(r.location) + r.length);
        if (hi > lo) return true;
    }
    return false;
}

std::vector<SpellShield::Range> SpellShield::merged(std::vector<Range> ranges) {
    std::erase_if(ranges, [](const Range& r) { return r.length <= 0; });
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.location < b.location; });
    std::vector<Range> out;
    for (const Range& r : ranges) {
        // Comparing with the last range alone suffices because the input is sorted by start.
        // Touching ranges join, {0, 3} and {3, 2} giving {0, 5}, and the larger end wins, so {2,
        // 3} inside {0, 10} leaves it unchanged.
        if (!out.empty() && std::int64_t(out.back().location) + out.back().length >= r.location) {
            std::int64_t end = std::max<std::int64_t>(std::int64_t(out.back().location) + out.back().length,
                                                      std::int64_t(r.location) + r.length);
            out.back().length = static_cast<std::int32_t>(end - out.back().location);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

// The capital may stand anywhere, so "eBook" passes; "I" fails for having one letter. Combining
// marks, apostrophes and hyphens are passed over uncounted.
bool SpellShield::isNameLike(std::u16string_view word) {
    int letters = 0;
    bool upper = false;
    for (std::size_t i = 0; i < word.size();) {
        UChar32 c;
        U16_NEXT(word.data(), i, word.size(), c);
        if (!u_isalpha(c)) continue;  // letters only: general category L
        ++letters;
        if (u_isUUppercase(c)) upper = true;
    }
    return letters >= 2 && upper;
}

}  // namespace vorn
