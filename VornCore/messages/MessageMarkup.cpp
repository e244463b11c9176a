/*
 * Parses inline message markup into styled runs, and separately finds bare addresses in plain
 * text. Parser walks the text once, filling a list of nodes plus two helpers: open brackets and a
 * linked list of emphasis delimiters. Styles are set on nodes when a link closes or the text ends,
 * and run then joins neighbours of equal style. scheme and host take addresses apart for the
 * autolinks, detectLinks and hostNote. parseInline does not call detectLinks, so bare addresses
 * stay ordinary text in its runs.
 */
#include "VornCore/messages/MessageMarkup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <tuple>

#include "VornCore/text/UnicodeText.h"

namespace vorn::MessageMarkup {

namespace {

// Limited to ASCII, so bytes of longer UTF-8 characters are neither punctuation nor space and act
// as letters in delimiterRun.
bool isPunct(unsigned char c) { return c < 0x80 && std::ispunct(c); }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One piece of the inline sequence: literal text, or a run of delimiter characters that may open
// or close emphasis or strike-through.
struct Node {
    // Stays empty for a delimiter run, whose characters run() rebuilds from `count`.
    std::string text;
    char delim = 0;  // '*', '_' or '~'; 0 for text
    // `count` shrinks as pairs use characters up; `original` keeps the first length, which the
    // multiple-of-three test in processEmphasis needs.
    long long count = 0, original = 0;
    bool canOpen = false, canClose = false;
    bool fixed = false;  // a bracket, code or autolink: later text never joins it
    bool emphasis = false, strong = false, code = false, strike = false;
    std::optional<std::string> link;
};

// An opener waiting for its "]". It refers to its node by index because `nodes_` may reallocate as
// it grows.
struct Bracket {
    std::size_t node;  // the "[" node
    long delimBase;    // the last delimiter when it was pushed (-1: none)
    bool image = false;
    bool active = true;
};

// Serves one run() call, since position and lists are never reset. It holds a view, so the text
// has to outlive it.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Each step moves `i_` forward, so the loop ends. processEmphasis(-1) then pairs the
    // delimiters still listed, which by now lie outside finished links and images.
    std::vector<Run> run() {
        while (i_ < s_.size()) step();
        processEmphasis(-1);
        std::vector<Run> out;
        for (const Node& n : nodes_) {
            // Unused delimiter characters come out as text: "**a*" uses one star on each side and
            // gives a plain "*" followed by an emphasised "a". Used-up runs and cleared brackets
            // are empty and get skipped.
            std::string text = n.delim ? std::string(static_cast<std::size_t>(n.count), n.delim) : n.text;
            if (text.empty()) continue;
            Run r{std::move(text), n.emphasis, n.strong, n.code, n.strike, n.link};
            if (!out.empty() && out.back().emphasis == r.emphasis && out.back().strong == r.strong &&
                out.back().code == r.code && out.back().strike == r.strike && out.back().link == r.link)
                out.back().text += r.text;
            else
                out.push_back(std::move(r));
        }
        return out;
    }

private:
    // Text joins the last node only if that node is plain. Joined to a bracket it would vanish
    // when closeBracket clears the bracket; joined to a linked node it would become part of the
    // link.
    void text(std::string t) {
        if (!nodes_.empty() && !nodes_.back().delim && !nodes_.back().fixed && !nodes_.back().link)
            nodes_.back().text += t;
        else
            nodes_.push_back(Node{std::move(t)});
    }
    void fixedNode(Node node) {
        node.fixed = true;
        nodes_.push_back(std::move(node));
    }

    // The delimiter list: a doubly linked list over `ds_`, so removing from the middle is cheap.
    struct Delim {
        std::size_t node;
        long prev, next;
    };
    void pushDelim(std::size_t node) {
        const long id = static_cast<long>(ds_.size());
        ds_.push_back({node, tail_, -1});
        if (tail_ >= 0) ds_[static_cast<std::size_t>(tail_)].next = id;
        else head_ = id;
        tail_ = id;
    }
    // Unlinks the delimiter but leaves its node alone, so characters it has not used still appear
    // as text.
    void removeDelim(long id) {
        Delim& d = ds_[static_cast<std::size_t>(id)];
        if (d.prev >= 0) ds_[static_cast<std::size_t>(d.prev)].next = d.next;
        else head_ = d.next;
        if (d.next >= 0) ds_[static_cast<std::size_t>(d.next)].prev = d.prev;
        else tail_ = d.prev;
    }
    // The first delimiter above `bottom`, or the head of the list for -1. `bottom` must still be
    // linked; it is, because processEmphasis removes just what lies above it and outer brackets
    // have equal or lower bases.
    long after(long bottom) const { return bottom < 0 ? head_ : ds_[static_cast<std::size_t>(bottom)].next; }
    Node& nodeOf(long id) { return nodes_[ds_[static_cast<std::size_t>(id)].node]; }

    void step() {
        const char c = s_[i_];
        if (c == '\\') return escape();
        if (c == '`') return codeSpan();
        if (c == '*' || c == '_' || c == '~') return delimiterRun(c);
        // A failed autolink leaves `i_` where it was, and the "<" falls through to the plain text
        // below.
        if (c == '<' && autolink()) return;
        if (c == '[' || (c == '!' && i_ + 1 < s_.size() && s_[i_ + 1] == '[')) {
            const bool image = c == '!';
            fixedNode(Node{image ? "![" : "["});
            // `tail_` is recorded before any delimiter inside the brackets exists, so closeBracket
            // can settle the inner ones separately.
            brackets_.push_back({nodes_.size() - 1, tail_, image, true});
            i_ += image ? 2 : 1;
            return;
        }
        if (c == ']') return closeBracket();
        // Starts one past the current character, so a "!" or "<" that opened nothing is consumed
        // as text instead of stalling the loop.
        std::size_t end = i_ + 1;
        while (end < s_.size() && std::string_view("\\`*_~<[]!").find(s_[end]) == std::string_view::npos) ++end;
        text(std::string(s_.substr(i_, end - i_)));
        i_ = end;
    }

    // An escaped punctuation character goes straight to text() and so can never open or close
    // anything. Before any other character but a line break the backslash itself stays visible.
    void escape() {
        if (i_ + 1 < s_.size() && isPunct(static_cast<unsigned char>(s_[i_ + 1]))) {
            text(std::string(1, s_[i_ + 1]));
            i_ += 2;
            return;
        }
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
            text("\n");
            i_ += 2;
            return;
        }
        text("\\");
        ++i_;
    }

    // The span closes at the next backtick run of exactly the opening length, so "``a`b``" holds
    // "a`b". Without one, the whole opening run becomes text and is not tried again with fewer
    // backticks.
    void codeSpan() {
        std::size_t n = 0;
        while (i_ + n < s_.size() && s_[i_ + n] == '`') ++n;
        for (std::size_t j = i_ + n; j < s_.size();) {
            if (s_[j] != '`') {
                ++j;
                continue;
            }
            std::size_t m = 0;
            while (j + m < s_.size() && s_[j + m] == '`') ++m;
            if (m == n) {
                std::string content(s_.substr(i_ + n, j - i_ - n));
                // One space is dropped at each end, which lets a span begin or end with a
                // backtick; content made of spaces alone is kept.
                if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
                    content.find_first_not_of(' ') != std::string::npos)
                    content = content.substr(1, content.size() - 2);
                Node node{std::move(content)};
                node.code = true;
                fixedNode(std::move(node));
                i_ = j + m;
                return;
            }
            j += m;
        }
        text(std::string(n, '`'));
        i_ += n;
    }

    // Decides from the characters on both sides whether a run may open or close; the text's ends
    // count as spaces. A run can be `left` and `right` at once, as the stars in "a*b*c" are.
    void delimiterRun(char c) {
        std::size_t n = 0;
        while (i_ + n < s_.size() && s_[i_ + n] == c) ++n;
        const unsigned char before = i_ == 0 ? ' ' : static_cast<unsigned char>(s_[i_ - 1]);
        const unsigned char after = i_ + n >= s_.size() ? ' ' : static_cast<unsigned char>(s_[i_ + n]);
        const bool left = !isSpace(after) && (!isPunct(after) || isSpace(before) || isPunct(before));
        const bool right = !isSpace(before) && (!isPunct(before) || isSpace(after) || isPunct(after));
        Node node;
        node.delim = c;
        node.count = node.original = static_cast<long long>(n);
        if (c == '_') {
            // Underscores are stricter than stars: in "snake_case_name" both are `left` and
            // `right` without punctuation beside them, so neither opens or closes.
            node.canOpen = left && (!right || isPunct(before));
            node.canClose = right && (!left || isPunct(after));
        } else {
            node.canOpen = left;
            node.canClose = right;
        }
        if (c == '~' && n > 2) node.canOpen = node.canClose = false;
        nodes_.push_back(std::move(node));
        // A run that can do neither stays out of the list and simply prints as text.
        if (nodes_.back().canOpen || nodes_.back().canClose) pushDelim(nodes_.size() - 1);
        i_ += n;
    }

    bool autolink() {
        const std::size_t close = s_.find('>', i_ + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view inner = s_.substr(i_ + 1, close - i_ - 1);
        if (inner.empty() || inner.find_first_of(" \t\n<") != std::string_view::npos) return false;
        std::string url;
        const std::size_t colon = inner.find(':');
        const std::string sch = scheme(inner);
        // The scheme must reach exactly to the first colon and have 2 to 32 characters. Otherwise
        // an "@" that is not first, with a dot somewhere after it, makes the text a mail address.
        if (colon != std::string_view::npos && sch.size() >= 2 && sch.size() <= 32 && colon == sch.size()) {
            url = std::string(inner);
        } else if (inner.find('@') != std::string_view::npos && inner.find('@') > 0 && inner.find('.', inner.find('@')) != std::string_view::npos) {
            url = "mailto:" + std::string(inner);
        } else {
            return false;
        }
        Node node{std::string(inner)};
        node.link = url;
        fixedNode(std::move(node));
        i_ = close + 1;
        return true;
    }

    // "(destination "title")" after a closing bracket; the destination, and the end of the whole.
    std::optional<std::pair<std::string, std::size_t>> inlineDestination(std::size_t at) const {
        if (at >= s_.size() || s_[at] != '(') return std::nullopt;
        std::size_t j = at + 1;
        auto skipBlank = [&] {
            while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n')) ++j;
        };
        skipBlank();
        std::string dest;
        // Inside angle brackets the destination may hold blanks, but no line break and no further
        // "<".
        if (j < s_.size() && s_[j] == '<') {
            ++j;
            while (j < s_.size() && s_[j] != '>') {
                if (s_[j] == '\n' || s_[j] == '<') return std::nullopt;
                if (s_[j] == '\\' && j + 1 < s_.size() && isPunct(static_cast<unsigned char>(s_[j + 1]))) ++j;
                dest += s_[j++];
            }
            if (j >= s_.size()) return std::nullopt;
            ++j;
        } else {
            // Counts nested parentheses, so "(a(b)c)" gives "a(b)c"; the first ")" at depth 0 ends
            // the destination.
            int depth = 0;
            while (j < s_.size() && !isSpace(static_cast<unsigned char>(s_[j])) &&
                   static_cast<unsigned char>(s_[j]) >= 0x20) {
                if (s_[j] == '(') ++depth;
                if (s_[j] == ')') {
                    if (depth == 0) break;
                    --depth;
                }
                // Comes after the depth tests, so an escaped parenthesis is copied without being
                // counted.
                if (s_[j] == '\\' && j + 1 < s_.size() && isPunct(static_cast<unsigned char>(s_[j + 1]))) ++j;
                dest += s_[j++];
            }
            if (depth != 0) return std::nullopt;
        }
        const std::size_t afterDest = j;
        skipBlank();
        // A title needs a blank before it. It is checked for its closing quote, then dropped, as
        // the result holds just the destination.
        if (j < s_.size() && (s_[j] == '"' || s_[j] == '\'' || s_[j] == '(') && j > afterDest) {
            const char closeQuote = s_[j] == '(' ? ')' : s_[j];
            ++j;
            while (j < s_.size() && s_[j] != closeQuote) j += s_[j] == '\\' ? 2 : 1;
            if (j >= s_.size()) return std::nullopt;
            ++j;
            skipBlank();
        }
        if (j >= s_.size() || s_[j] != ')') return std::nullopt;
        return std::make_pair(dest, j + 1);
    }

    void closeBracket() {
        if (brackets_.empty()) {
            text("]");
            ++i_;
            return;
        }
        // The opener is used up even when no destination follows; its "[" then stays in the output
        // as text.
        Bracket b = brackets_.back();
        brackets_.pop_back();
        auto dest = b.active ? inlineDestination(i_ + 1) : std::nullopt;
        if (!dest) {
            text("]");
            ++i_;
            return;
        }
        // Emphasis inside the brackets is settled before the rest, so a star inside cannot pair
        // with one outside the link.
        processEmphasis(b.delimBase);
        nodes_[b.node].text.clear();
        // Nodes that already have a link, such as an autolink, keep it. An image's nodes get none
        // here: its description stays as text.
        for (std::size_t k = b.node + 1; k < nodes_.size(); ++k)
            if (!b.image && !nodes_[k].link) nodes_[k].link = dest->first;
        i_ = dest->second;
        // A link holds no other link: earlier openers can no longer make one.
        if (!b.image)
            for (auto& other : brackets_)
                if (!other.image) other.active = false;
    }

    // Pairs openers and closers above `bottom` (CommonMark's procedure), marking what lies between;
    // the delimiters above `bottom` are then out of the list. Each search starts no lower than
    // where the last fruitless search for that kind of closer ended, so it stays linear.
    void processEmphasis(long bottom) {
        std::map<std::tuple<char, bool, long long>, long> floor;
        long ci = after(bottom);
        while (ci >= 0) {
            Node& closer = nodeOf(ci);
            if (!closer.canClose) {
                ci = ds_[static_cast<std::size_t>(ci)].next;
                continue;
            }
            // The key covers the closer's side of the multiple-of-three test, so closers with
            // equal keys would be refused by the same openers and need not search them again.
            const auto key = std::make_tuple(closer.delim, closer.canOpen, closer.original % 3);
            const auto floorAt = floor.find(key);
            const long stop = floorAt == floor.end() ? bottom : floorAt->second;
            long oi = -1;
            // Walks backwards, so the nearest fitting opener wins.
            for (long k = ds_[static_cast<std::size_t>(ci)].prev; k >= 0 && k != bottom && k != stop;
                 k = ds_[static_cast<std::size_t>(k)].prev) {
                const Node& o = nodeOf(k);
                if (o.delim != closer.delim || !o.canOpen) continue;
                if (closer.delim == '~') {
                    // Tildes pair only at equal length: "~a~" and "~~a~~" are both struck through,
                    // "~a~~" is not.
                    if (o.count != closer.count) continue;
                } else if ((o.canClose || closer.canOpen) && (o.original + closer.original) % 3 == 0 &&
                           !(o.original % 3 == 0 && closer.original % 3 == 0)) {
                    continue;
                }
                oi = k;
                break;
            }
            if (oi < 0) {
                floor[key] = ds_[static_cast<std::size_t>(ci)].prev;
                const long next = ds_[static_cast<std::size_t>(ci)].next;
                // A closer that can also open stays listed, since a later closer may pair with it.
                if (!closer.canOpen) removeDelim(ci);
                ci = next;
                continue;
            }
            Node& opener = nodeOf(oi);
            // Two characters make strong, one makes emphasis. For "***a***" the first pass uses
            // two on each side; the closer still has one left, stays current, and the second pass
            // adds emphasis.
            const long long used = closer.delim == '~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
            for (std::size_t n = ds_[static_cast<std::size_t>(oi)].node + 1; n < ds_[static_cast<std::size_t>(ci)].node; ++n) {
                if (closer.delim == '~') nodes_[n].strike = true;
                else if (used == 2) nodes_[n].strong = true;
                else nodes_[n].emphasis = true;
            }
            opener.count -= used;
            closer.count -= used;
            // Delimiters inside the pair can no longer match anything outside it.
            for (long k = ds_[static_cast<std::size_t>(oi)].next; k != ci;) {
                const long next = ds_[static_cast<std::size_t>(k)].next;
                removeDelim(k);
                k = next;
            }
            if (opener.count == 0) removeDelim(oi);
            if (closer.count == 0) {
                const long next = ds_[static_cast<std::size_t>(ci)].next;
                removeDelim(ci);
                ci = next;
            }
        }
        // Delimiters left above `bottom` are dropped, so a closer found after a link cannot reach
        // an opener inside it.
        for (long k = after(bottom); k >= 0;) {
            const long next = ds_[static_cast<std::size_t>(k)].next;
            removeDelim(k);
            k = next;
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<Node> nodes_;
    std::vector<Delim> ds_;
    long head_ = -1, tail_ = -1;
    std::vector<Bracket> brackets_;
};

// Bytes from 0x80 up are accepted, so host names in other scripts are read whole.
bool isHostChar(unsigned char c) { return std::isalnum(c) || c == '-' || c >= 0x80; }
bool isLinkChar(unsigned char c) { return !isSpace(c) && c != '<' && c != '>' && c != '"' && c >= 0x20 && c != 0x7f; }

// Last labels that make a bare host count as an address; "notes.txt" is not one. Entries must be
// in lower case, and the array size must match the list: a size too large would leave empty
// entries at the end.
constexpr std::array<std::string_view, 44> kDomains = {
    "com", "org", "net", "edu", "gov", "mil", "int", "io",   "co",    "uk",   "de",   "fr",   "nl",   "eu",   "ch",
    "se",  "no",  "dk",  "fi",  "es",  "it",  "pt", "at",   "be",    "pl",   "ru",   "jp",   "cn",   "in",   "br",
    "au",  "ca",  "us",  "me",  "ai",  "app", "dev", "info", "biz",  "tv",   "ly",   "gl",   "xyz",  "page"};

// The end of an address that starts at `from`: every link character, less trailing punctuation and
// closing brackets that were never opened inside it.
std::size_t addressEnd(std::string_view s, std::size_t from) {
    std::size_t end = from;
    while (end < s.size() && isLinkChar(static_cast<unsigned char>(s[end]))) ++end;
    // Repeats until nothing more can go. For "x/a_(b))." the full stop is dropped, then one ")"
    // because two close against one open, and "x/a_(b)" remains.
    while (end > from) {
        const char last = s[end - 1];
        if (std::string_view(".,;:!?'*_~").find(last) != std::string_view::npos) {
            --end;
            continue;
        }
        if (last == ')' || last == ']') {
            const char open = last == ')' ? '(' : '[';
            const auto body = s.substr(from, end - from);
            if (std::count(body.begin(), body.end(), open) < std::count(body.begin(), body.end(), last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

// A host of dot-separated labels at `from`; its end, and whether its last label is a known domain.
std::pair<std::size_t, bool> hostAt(std::string_view s, std::size_t from) {
    std::size_t j = from, labelStart = from, dots = 0;
    while (j < s.size()) {
        if (isHostChar(static_cast<unsigned char>(s[j]))) {
            ++j;
            continue;
        }
        // A dot counts only between two host characters, so the full stop ending a sentence stays
        // outside the host.
        if (s[j] == '.' && j > labelStart && j + 1 < s.size() && isHostChar(static_cast<unsigned char>(s[j + 1]))) {
            ++dots;
            labelStart = ++j;
            continue;
        }
        break;
    }
    // A single label is no host; the returned end equals `from`.
    if (dots == 0) return {from, false};
    const std::string last = UnicodeText::lower(s.substr(labelStart, j - labelStart));
    return {j, std::find(kDomains.begin(), kDomains.end(), last) != kDomains.end()};
}

}  // namespace

std::vector<Run> parseInline(std::string_view text) { return Parser(text).run(); }

// The characters accepted are ASCII, so lowering keeps the length. Callers rely on that and use
// the result's size as an offset into the address.
std::string scheme(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return "";
    std::size_t j = 1;
    while (j < url.size() && (std::isalnum(static_cast<unsigned char>(url[j])) || url[j] == '+' || url[j] == '-' || url[j] == '.')) ++j;
    if (j >= url.size() || url[j] != ':') return "";
    return UnicodeText::lower(url.substr(0, j));
}

std::optional<std::string> host(std::string_view url) {
    const std::string sch = scheme(url);
    if (sch.empty() || url.substr(sch.size(), 3) != "://") return std::nullopt;
    std::string_view rest = url.substr(sch.size() + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // Colons belong to a bracketed host, so "[::1]" is read up to its bracket instead of being cut
    // at the first colon.
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
    } else if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

// A fixed list: text without a scheme yields an empty string and is refused, and a new scheme has
// to be added here.
bool isSafeScheme(std::string_view url) {
    const std::string sch = scheme(url);
    return sch == "http" || sch == "https" || sch == "mailto" || sch == "sms" || sch == "tel";
}

// Tries each word start in turn as an address with "://", as mail, phone or SMS with its scheme,
// as a mail address, then as a bare host. Results are in text order, do not overlap, and count
// locations in bytes.
std::vector<DetectedLink> detectLinks(std::string_view s) {
    std::vector<DetectedLink> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(s[i - 1]);
        // The byte before must not belong to an address or to a non-ASCII character, so no link
        // begins in the middle of a path or a name.
        const bool boundary = !std::isalnum(before) && before < 0x80 && std::string_view("@.-/_+").find(static_cast<char>(before)) == std::string_view::npos;
        if (!boundary || !std::isalnum(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        std::optional<DetectedLink> found;
        // Looking at 40 bytes at most bounds the scheme search for a very long word.
        const std::string sch = scheme(s.substr(i, std::min<std::size_t>(s.size() - i, 40)));
        if (!sch.empty() && s.substr(i + sch.size(), 3) == "://") {
            const std::size_t end = addressEnd(s, i);
            if (end > i + sch.size() + 3) found = DetectedLink{i, end - i, std::string(s.substr(i, end - i))};
        } else if (sch == "mailto" || sch == "tel" || sch == "sms") {
            const std::size_t end = addressEnd(s, i);
            if (end > i + sch.size() + 1) found = DetectedLink{i, end - i, std::string(s.substr(i, end - i))};
        } else {
            // A mail address: a local part, "@", a host with a known domain.
            std::size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || std::string_view(".+-_").find(s[j]) != std::string_view::npos)) ++j;
            if (j < s.size() && s[j] == '@' && j > i) {
                auto [hostEnd, known] = hostAt(s, j + 1);
                if (known) found = DetectedLink{i, hostEnd - i, "mailto:" + std::string(s.substr(i, hostEnd - i))};
            }
            if (!found) {
                auto [hostEnd, known] = hostAt(s, i);
                const bool www = UnicodeText::lower(s.substr(i, 4)) == "www." && hostEnd > i + 4;
                if (known || www) {
                    std::size_t end = hostEnd;
                    // A path, port, query or fragment has to follow the host directly. A lone ":"
                    // after it is trimmed again by addressEnd, which puts the end back at the
                    // host's.
                    if (end < s.size() && std::string_view("/:?#").find(s[end]) != std::string_view::npos) end = addressEnd(s, end);
                    found = DetectedLink{i, end - i, "http://" + std::string(s.substr(i, end - i))};
                }
            }
        }
        if (found) {
            i = found->location + found->length;
            out.push_back(std::move(*found));
            continue;
        }
        // Skip the rest of this word: an address starts only at a word's start.
        while (i < s.size() && !isSpace(static_cast<unsigned char>(s[i]))) ++i;
    }
    return out;
}

// Returns the link's real host when the label does not show it, and nothing when it does or the
// link has no host. Comparison is in lower case.
std::optional<std::string> hostNote(std::string_view label, std::string_view url) {
    auto target = host(url);
    if (!target) return std::nullopt;
    const std::string wanted = UnicodeText::lower(*target);
    const std::string trimmed(UnicodeText::trimSpaces(label));
    const auto found = detectLinks(trimmed);
    // One find spanning the whole trimmed label means the label reads as an address. Its own host
    // is then compared, so naming the real host elsewhere in that address, in its path for
    // instance, is not enough.
    if (found.size() == 1 && found[0].location == 0 && found[0].length == trimmed.size()) {
        // The label is an address itself: it must name this very host.
        if (auto shown = host(found[0].url); shown && UnicodeText::lower(*shown) == wanted) return std::nullopt;
        return target;
    }
    if (UnicodeText::lower(label).find(wanted) != std::string::npos) return std::nullopt;
    return target;
}

std::string bodyText(std::string_view text, long long mediaCount, std::size_t delivered) {
    std::string out(text);
    // The cap keeps the conversion to a signed type in range. A media count of 3 with 1 delivered
    // reports "2 attachments"; when as many or more were delivered, the text is returned
    // unchanged.
    const long long missing = mediaCount - static_cast<long long>(std::min<std::size_t>(delivered, 1ULL << 40));
    if (missing < 1) return out;
    if (!out.empty()) out += "\n";
    out += "\U0001F4CE " + std::to_string(missing) + " attachment" + (missing == 1 ? "" : "s") + " \u2014 open on the phone";
    return out;
}

}  // namespace vorn::MessageMarkup
