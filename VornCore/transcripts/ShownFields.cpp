#include "VornCore/transcripts/ShownFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorn::ShownFields {
namespace {

using namespace std::string_view_literals;

// The row's own fields that a reader of the session looks at (items, meta, feed, title, pipeline
// runs, API errors). A field added to a reader must be added here, or that reader never sees it.
constexpr std::array rowFields{
    "aiTitle"sv, "attachment"sv, "cause"sv,      "cwd"sv,        "effort"sv,     "error"sv,
    "gitBranch"sv, "isCompactSummary"sv, "isMeta"sv, "leafUuid"sv, "maxRetries"sv, "message"sv,
    "permissionMode"sv, "retryAttempt"sv, "retryInMs"sv, "subtype"sv, "summary"sv, "timestamp"sv,
    "toolUseResult"sv, "type"sv, "uuid"sv, "version"sv,
};
// Of the message, its content and model (its usage is read from the text, by the context gauge).
constexpr std::array messageFields{"content"sv, "model"sv};
// Of the tool's own result record, only whether the user interrupted the tool.
constexpr std::array resultFields{"interrupted"sv};

// What an object keeps of its members; `all` for everything within a kept member.
enum class Keep { all, rowFields, messageFields, resultFields };

bool kept(Keep keep, std::string_view key) {
    auto has = [key](const auto& names) { return std::find(names.begin(), names.end(), key) != names.end(); };
    switch (keep) {
    case Keep::all: return true;
    case Keep::rowFields: return has(rowFields);
    case Keep::messageFields: return has(messageFields);
    case Keep::resultFields: return has(resultFields);
    }
    return true;
}

// What a kept member's own object keeps.
Keep keptWithin(Keep keep, std::string_view key) {
    if (keep != Keep::rowFields) return Keep::all;
    if (key == "message") return Keep::messageFields;
    if (key == "toolUseResult") return Keep::resultFields;
    return Keep::all;
}

// Reads JSON text as a strict parse does, refusing exactly what it refuses (the grammar, control
// characters and bad escapes in strings, lone surrogates, malformed UTF-8), so that a line refused
// by a full parse is refused here too. A value is either built (as nlohmann's own parser builds it:
// integers as signed or unsigned, a repeated name keeping its last value) or only walked: dropped
// members cost a scan and no allocation.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool atEnd() const { return i_ >= s_.size(); }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool take(char c) {
        if (atEnd() || s_[i_] != c) return false;
        ++i_;
        return true;
    }

    void blanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    // A string into `into` (nullptr: walked only).
    bool string(std::string* into) {
        if (!take('"')) return false;
        const std::size_t start = i_;
        bool escaped = false;
        while (true) {
            if (atEnd()) return false;
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (!escape()) return false;
            } else if (c >= 0x80) {
                if (!utf8()) return false;
            } else {
                ++i_;
            }
        }
        const std::string_view raw = s_.substr(start, i_ - start);
        ++i_;
        if (!into) return true;
        if (!escaped) into->assign(raw);
        else decode(raw, *into);
        return true;
    }

    // One value of any kind into `into` (nullptr: walked only); containers without recursion.
    bool value(Json* into) {
        open_.clear();
        Json* slot = into;
        while (true) {
            blanks();
            if (atEnd()) return false;
            const char c = peek();
            if (c == '{' || c == '[') {
                ++i_;
                Json* made = nullptr;
                if (slot) {
                    *slot = c == '{' ? Json::object() : Json::array();
                    made = slot;
                }
                blanks();
                if (!take(c == '{' ? '}' : ']')) {
                    open_.push_back({c == '{', made});
                    if (c == '{' ? !member(made, slot) : !(slot = element(made), true)) return false;
                    continue;
                }
            } else if (c == '"') {
                if (!slot) {
                    if (!string(nullptr)) return false;
                } else {
                    std::string text;
                    if (!string(&text)) return false;
                    *slot = std::move(text);
                }
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!number(slot)) return false;
            } else if (word("true")) {
                if (slot) *slot = true;
            } else if (word("false")) {
                if (slot) *slot = false;
            } else if (word("null")) {
                if (slot) *slot = nullptr;
            } else {
                return false;
            }
            // After a value: a comma goes on to the next one, a closer ends its container.
            while (true) {
                if (open_.empty()) return true;
                blanks();
                const Open& top = open_.back();
                if (take(',')) {
                    if (top.object ? !member(top.value, slot) : !(slot = element(top.value), true)) return false;
                    break;
                }
                if (!take(top.object ? '}' : ']')) return false;
                open_.pop_back();
            }
        }
    }

    // A member's name and its colon; `slot` becomes the member's place in `object` (nullptr when
    // the object is only walked).
    bool member(Json* object, Json*& slot) {
        blanks();
        if (!string(object ? &name_ : nullptr)) return false;
        blanks();
        if (!take(':')) return false;
        slot = object ? &(*object)[name_] : nullptr;
        return true;
    }

private:
    struct Open {
        bool object;
        Json* value;  // nullptr: walked only
    };

    static Json* element(Json* array) {
        if (!array) return nullptr;
        array->push_back(nullptr);
        return &array->back();
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The code unit of "\u" and four hex digits at `at` in `text`, or -1.
    static int unitAt(std::string_view text, std::size_t at) {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
        int v = 0;
        for (std::size_t k = 2; k < 6; ++k) {
            int d = hex(text[at + k]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    bool escape() {
        if (i_ + 1 >= s_.size()) return false;
        const char e = s_[i_ + 1];
        if (e != 'u') {
            i_ += 2;
            return e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't';
        }
        const int first = unitAt(s_, i_);
        if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
        i_ += 6;
        if (first < 0xD800 || first > 0xDBFF) return true;
        const int second = unitAt(s_, i_);  // a high surrogate needs its low half
        if (second < 0xDC00 || second > 0xDFFF) return false;
        i_ += 6;
        return true;
    }

    // The text of a string already checked, its escapes resolved.
    static void decode(std::string_view raw, std::string& out) {
        out.clear();
        out.reserve(raw.size());
        for (std::size_t k = 0; k < raw.size();) {
            const std::size_t backslash = raw.find('\\', k);
            out.append(raw.substr(k, backslash == std::string_view::npos ? std::string_view::npos : backslash - k));
            if (backslash == std::string_view::npos) return;
            k = backslash;
            const char e = raw[k + 1];
            if (e != 'u') {
                static constexpr std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                out += to[from.find(e)];
                k += 2;
                continue;
            }
            std::uint32_t cp = static_cast<std::uint32_t>(unitAt(raw, k));
            k += 6;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(unitAt(raw, k)) - 0xDC00);
                k += 6;
            }
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
    }

    // One UTF-8 sequence of a code point (no overlong forms, no surrogates, none past U+10FFFF).
    bool utf8() {
        const auto c = static_cast<unsigned char>(s_[i_]);
        auto in = [this](std::size_t k, unsigned char lo, unsigned char hi) {
            if (i_ + k >= s_.size()) return false;
            const auto b = static_cast<unsigned char>(s_[i_ + k]);
            return b >= lo && b <= hi;
        };
        std::size_t length = 0;
        bool ok = false;
        if (c >= 0xC2 && c <= 0xDF) length = 2, ok = in(1, 0x80, 0xBF);
        else if (c == 0xE0) length = 3, ok = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF);
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) length = 3, ok = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF);
        else if (c == 0xED) length = 3, ok = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF);
        else if (c == 0xF0) length = 4, ok = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        else if (c >= 0xF1 && c <= 0xF3) length = 4, ok = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        else if (c == 0xF4) length = 4, ok = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
        i_ += length;
        return ok;
    }

    bool digits() {
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start;
    }

    // A number; built as nlohmann builds it: an integer as unsigned, or signed when negative, and
    // as a double when it has a fraction or an exponent or does not fit.
    bool number(Json* into) {
        const std::size_t start = i_;
        const bool negative = take('-');
        if (take('0')) {
            // A leading zero stands alone.
        } else if (!(peek() >= '1' && peek() <= '9') || !digits()) {
            return false;
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!digits()) return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++i_;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        if (!into) return true;
        const char* first = s_.data() + start;
        const char* last = s_.data() + i_;
        if (integral) {
            if (negative) {
                std::int64_t v = 0;
                if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                    *into = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                    *into = v;
                    return true;
                }
            }
        }
        const std::string token(first, last);
        *into = std::strtod(token.c_str(), nullptr);
        return true;
    }

    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<Open> open_;
    std::string name_;
};

// Reads the object at the reader into `into` with only the members `keep` names; false when the
// text there is not one object.
bool object(Reader& reader, Json& into, Keep keep) {
    reader.blanks();
    if (!reader.take('{')) return false;
    into = Json::object();
    reader.blanks();
    if (reader.take('}')) return true;
    std::string name;
    do {
        reader.blanks();
        if (!reader.string(&name)) return false;
        reader.blanks();
        if (!reader.take(':')) return false;
        const Keep within = keptWithin(keep, name);
        if (!kept(keep, name)) {
            if (!reader.value(nullptr)) return false;
        } else if (within != Keep::all && (reader.blanks(), reader.peek() == '{')) {
            if (!object(reader, into[name], within)) return false;
        } else if (!reader.value(&into[name])) {
            return false;
        }
        reader.blanks();
    } while (reader.take(','));
    return reader.take('}');
}

}  // namespace

std::optional<Json> parse(std::string_view line) {
    Reader reader(line);
    Json row;
    if (!object(reader, row, Keep::rowFields)) return std::nullopt;
    // After the object only blanks, up to the end or a NUL byte: nlohmann's reader takes a NUL for
    // the end of its input, and the verdict must be the full parse's.
    reader.blanks();
    if (!reader.atEnd() && reader.peek() != '\0') return std::nullopt;
    return row;
}

}  // namespace vorn::ShownFields
