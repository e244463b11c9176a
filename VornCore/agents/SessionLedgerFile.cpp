/*
 * Writes the session ledger as JSON and reads it back while saving as much as it can. decode runs
 * the text through PartialDocument, which builds a document tree even from broken input, and then
 * passes each member of "entries" to readEntry. Entries that pass go into the ledger; failures
 * become lines in `problems`, so one bad entry does not cost the others. encode leaves unset
 * optionals out, which readEntry takes as absent, so the two must agree on key names and kinds.
 */
#include "VornCore/agents/SessionLedgerFile.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/SessionIds.h"

namespace vorn::SessionLedgerFile {

using nlohmann::json;

namespace {

// Builds a document from a parse as far as it gets, so that a file cut short still yields what came
// before the cut. The entry that was open when the text broke off is dropped whole: a number cut in
// the middle would otherwise read as a smaller one.
class PartialDocument : public nlohmann::json_sax<json> {
public:
    json root;
    bool broken = false;
    std::string error;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(v); }
    // The interface demands this handler, though JSON text has no binary values.
    bool binary(binary_t& v) override { return put(json::binary(v)); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    // Ends the parse but keeps the tree built so far. If the text stops after
    // {"entries":{"a":{…},"b":{"pid":12, the stack holds three containers and keys_[2] is "b", so
    // "b" goes and "a" stays. Extra text after the closed top object arrives here with an empty
    // stack, and nothing is erased.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        broken = true;
        error = fmt::format("cut short or malformed at byte {}: {}", position, ex.what());
        // stack_[0] is the top object, stack_[1] "entries", stack_[2] the entry being read.
        if (stack_.size() >= 3 && stack_[1]->is_object()) stack_[1]->erase(keys_[2]);
        return false;
    }

private:
    // Puts a value where the parser stands: as the root, under the pending key of an open object,
    // or at the end of an open array. The returned address lets open() push the stored container
    // itself, not a copy of it.
    json* place(json v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& parent = *stack_.back();
        if (parent.is_object()) {
            parent[key_] = std::move(v);
            return &parent[key_];
        }
        parent.push_back(std::move(v));
        return &parent.back();
    }
    bool put(json v) {
        place(std::move(v));
        return true;
    }
    bool open(json v) {
        // Saved now because key_ is overwritten by the first key inside the new container, while
        // parse_error still needs the name it was opened under.
        std::string k = stack_.empty() ? std::string() : key_;
        stack_.push_back(place(std::move(v)));
        keys_.push_back(std::move(k));
        return true;
    }
    bool close() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }

    // The open containers, outermost first, as pointers into root. Values are added to the
    // innermost one alone, so a growing array cannot move a container that is still on the stack.
    // keys_ runs in step with it.
    std::vector<json*> stack_;
    std::vector<std::string> keys_;
    std::string key_;
};

// Fills `e` and returns nothing on success, else the rest of a sentence that decode begins with
// the entry's key. After a failure `e` may be half filled and must be thrown away.
std::optional<std::string> readEntry(const std::string& key, const json& v, SessionLedger::Entry& e) {
    if (!v.is_object()) return "is not an object";
    auto text = [&](const char* k, std::string& out) -> bool {
        auto it = v.find(k);
        if (it == v.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    auto time = [&](const char* k, double& out) -> bool {
        auto it = v.find(k);
        // Whole numbers are accepted as well, so a time written as 5 reads as 5.0.
        if (it == v.end() || !it->is_number()) return false;
        out = it->get<double>();
        return true;
    };
    auto flag = [&](const char* k, bool& out) -> bool {
        auto it = v.find(k);
        if (it == v.end() || !it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    if (!text("sessionId", e.sessionId)) return "lacks a text sessionId";
    // The ledger finds entries by key, so a differing sessionId inside would make one session
    // answer to two names.
    if (e.sessionId != key) return "names another session than its key";
    if (!SessionIds::isAgentSessionId(key)) return "has a malformed session identifier";
    if (!text("cwd", e.cwd)) return "lacks a text cwd";
    if (!text("name", e.name)) return "lacks a text name";
    auto pid = v.find("pid");
    if (pid == v.end() || !(pid->is_number_integer())) return "lacks an integer pid";
    // A value such as 9223372036854775808 parses as unsigned and would turn negative in the signed
    // pid, so it is refused before the conversion.
    if (pid->is_number_unsigned() && pid->get<uint64_t>() > uint64_t(INT64_MAX)) return "has a pid out of range";
    e.pid = pid->get<int64_t>();
    if (!time("firstSeen", e.firstSeen)) return "lacks firstSeen";
    if (!time("lastSeen", e.lastSeen)) return "lacks lastSeen";
    if (!flag("endedCleanly", e.endedCleanly)) return "lacks endedCleanly";
    if (!flag("dismissed", e.dismissed)) return "lacks dismissed";
    // Optional values: null counts as absent; any other kind breaks the entry.
    auto optionalTime = [&](const char* k, std::optional<double>& out) -> bool {
        auto it = v.find(k);
        if (it == v.end() || it->is_null()) return true;
        if (!it->is_number()) return false;
        out = it->get<double>();
        return true;
    };
    if (auto it = v.find("title"); it != v.end() && !it->is_null()) {
        if (!it->is_string()) return "has a title that is not text";
        e.title = it->get<std::string>();
    }
    if (!optionalTime("goneAt", e.goneAt)) return "has a goneAt that is not a number";
    if (!optionalTime("lostInRestart", e.lostInRestart)) return "has a lostInRestart that is not a number";
    return std::nullopt;
}

}  // namespace

std::string encode(const SessionLedger& ledger) {
    json entries = json::object();
    for (const auto& [key, e] : ledger.entries) {
        json o = {{"sessionId", e.sessionId}, {"cwd", e.cwd},           {"name", e.name},
                  {"pid", e.pid},             {"firstSeen", e.firstSeen}, {"lastSeen", e.lastSeen},
                  {"endedCleanly", e.endedCleanly}, {"dismissed", e.dismissed}};
        if (e.title) o["title"] = *e.title;
        if (e.goneAt) o["goneAt"] = *e.goneAt;
        if (e.lostInRestart) o["lostInRestart"] = *e.lostInRestart;
        entries[key] = std::move(o);
    }
    // Invalid UTF-8 in a name, title or folder is written as the replacement character; the
    // default setting would throw and the whole ledger would go unsaved.
    return json{{"entries", std::move(entries)}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

Reading decode(std::string_view text) {
    Reading out;
    PartialDocument doc;
    json::sax_parse(text.begin(), text.end(), &doc, nlohmann::detail::input_format_t::json, true);
    // The parse error is reported once, and the checks below stay silent for a broken text, since
    // a missing "entries" is then most likely a result of the same break.
    if (doc.broken) out.problems.push_back(doc.error);
    if (!doc.root.is_object()) {
        if (!doc.broken) out.problems.push_back("the file is not a JSON object");
        return out;
    }
    auto entries = doc.root.find("entries");
    if (entries == doc.root.end() || !entries->is_object()) {
        if (!doc.broken) out.problems.push_back("the file has no \"entries\" object");
        return out;
    }
    for (const auto& [key, value] : entries->items()) {
        SessionLedger::Entry e;
        // The reason is worded to follow the key, as in: entry "abc" lacks a text cwd.
        if (auto why = readEntry(key, value, e)) {
            out.problems.push_back(fmt::format("entry \"{}\" {}", key, *why));
            continue;
        }
        out.ledger.entries.emplace(key, std::move(e));
    }
    return out;
}

}  // namespace vorn::SessionLedgerFile
