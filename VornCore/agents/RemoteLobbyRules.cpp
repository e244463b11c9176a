/*
 * Builds the shell lines that run on another machine and reads back what they print. Each script
 * and its reader share a layout that must change together: the list script prints the holder's
 * answer and then a status map, which splitListOutput separates and parse merges into rows; the
 * transcript script prints a record line, a size line and then the tail, which readTranscriptReply
 * takes apart in that order. Readers report malformed input as a failure text or an empty map, and
 * do not throw for bad JSON. Text pasted into a shell line is either quoted here or checked first.
 */
#include "VornCore/agents/RemoteLobbyRules.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "VornCore/agents/SessionIds.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::RemoteLobbyRules {

using nlohmann::json;

namespace {

// Every single quote of `text` closed, escaped and reopened, for pasting inside single quotes.
std::string singleQuoted(std::string_view text) {
    // A shell cannot escape a quote inside single quotes, so it's becomes it'\''s: close, escaped
    // quote, reopen.
    std::string out;
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out;
}

std::string joinLines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

const std::string* text(const json& object, const char* key) {
    auto it = object.find(key);
    // The pointer leads into the object itself, so it is good only while that object lives
    // unchanged. A missing key and a value of another type both give null.
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::optional<int64_t> integer(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // An unsigned value above INT64_MAX would turn negative in the conversion below, so it counts
    // as absent.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return it->get<int64_t>();
}

bool allObjects(const json& array) {
    for (const auto& e : array)
        if (!e.is_object()) return false;
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string firstPiece(std::string_view text, char separator) {
    for (auto piece : UnicodeText::split(text, separator, false))
        if (!piece.empty()) return std::string(piece);
    // Reached when the text is empty or made of separators alone; it is then returned as it is.
    return std::string(text);
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string_view rawValue(Transport t) { return t == Transport::ssh ? "ssh" : "zuriva"; }

std::string controlPathOption(std::string_view controlFolder) {
    // ssh replaces %C with a hash of the connection's parameters, which keeps the socket path
    // short and distinct for each destination.
    return "ControlPath=" + std::string(controlFolder) + "/%C";
}

std::vector<std::string> sshOptions(std::string_view controlFolder) {
    // BatchMode makes ssh fail instead of waiting for a password that nobody can type.
    // ControlMaster and ControlPersist let later runs reuse one connection, which stays open for
    // 60 seconds after its last use.
    return {"-o", "BatchMode=yes",       "-o", "ConnectTimeout=5", "-o", "ServerAliveInterval=15",
            "-o", "ControlMaster=auto",  "-o", "ControlPersist=60", "-o", controlPathOption(controlFolder)};
}

bool isHostName(std::string_view name) {
    if (name.empty()) return false;
    auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    if (!alnum(name.front())) return false;
    for (char c : name)
        if (!alnum(c) && c != '-' && c != '.') return false;
    return true;
}

std::string listScript() {
    // Looks for the holder in the two application folders, then on the PATH, then in the build
    // folder. The bare echo after the list guarantees a newline before the status map, even if the
    // list printed none. If python3 is missing or a session file cannot be read, the line ends
    // with {} and the rows are still usable.
    return std::string("H=/Applications/Vorn.app/Contents/Helpers/vorn-hold; [ -x \"$H\" ] || "
                       "H=\"$HOME/Applications/Vorn.app/Contents/Helpers/vorn-hold\"; [ -x \"$H\" ] || "
                       "H=$(command -v vorn-hold || command -v quon-hold || echo \"") +
           "$HOME/.cache/vorn/build/bin/quon-hold" +
           "\"); \"$H\" list --json; echo; python3 -c 'import glob,json,os;print(json.dumps({str(d.get(\"pid\")):"
           "d.get(\"status\",\"\") for d in (json.load(open(f)) for f in "
           "glob.glob(os.path.expanduser(\"~/.claude/sessions/*.json\")))}))' 2>/dev/null || echo {}";
}

std::pair<std::string, StatusMap> splitListOutput(std::string_view output) {
    auto nl = output.find('\n');
    if (nl == std::string_view::npos) return {std::string(output), {}};
    std::string answer(output.substr(0, nl));
    // The list may end with its own newline before the one from echo, so blank lines ahead of the
    // map are skipped.
    auto rest = output.substr(nl + 1);
    while (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    StatusMap status;
    json doc = json::parse(rest.begin(), rest.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {answer, {}};
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // One value that is not a string discards the whole map, but the list answer is kept.
        if (!it->is_string()) return {answer, {}};
        status[it.key()] = it->get<std::string>();
    }
    return {answer, status};
}

std::string state(const json& row, const std::optional<std::string>& claude) {
    // The agent tool's own status outranks the row: "busy" becomes "working", an empty word
    // becomes "idle", and other words pass through unchanged.
    if (claude) {
        if (*claude == "busy") return "working";
        return claude->empty() ? "idle" : *claude;
    }
    std::string word = "idle";
    if (auto s = text(row, "agent_state")) word = *s;
    else if (auto s2 = text(row, "state")) word = *s2;
    word = lowerAscii(word);
    const std::string* lane = text(row, "lane");
    // On a raw lane, which is also assumed when the row names none, "waiting" is shown as "idle".
    // On other lanes the word stands.
    if (word == "waiting" && (!lane || *lane == "raw")) return "idle";
    return word;
}

Result<ParsedList, std::string> parse(std::string_view bytes, std::string_view host, const StatusMap& status) {
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    std::string machine(host);
    const json* rows = nullptr;
    static const json none = json::array();
    if (!doc.is_discarded() && doc.is_object()) {
        if (auto error = text(doc, "error")) return tl::unexpected(*error);
        if (auto m = text(doc, "machine")) machine = *m;
        auto s = doc.find("sessions");
        // An object without a proper sessions array reads as an empty list, not as a failure. The
        // rows pointer leads into doc or to the static empty array, and both outlive the loop
        // below.
        rows = s != doc.end() && s->is_array() && allObjects(*s) ? &*s : &none;
    } else if (!doc.is_discarded() && doc.is_array() && allObjects(doc)) {
        rows = &doc;
    } else {
        return tl::unexpected("not JSON: " + UnicodeText::sanitized(bytes.substr(0, 80)));
    }
    ParsedList out;
    out.raw = static_cast<int>(rows->size());
    for (const auto& row : *rows) {
        auto alive = row.find("holder_alive");
        bool dead = alive != row.end() && alive->is_boolean() && !alive->get<bool>();
        // Dead rows are counted before the id is looked at, so a dead row without an id still
        // counts. A live row without an id is left out of rows and shows only in raw.
        if (dead) ++out.dead;
        auto id = text(row, "id");
        if (!id || dead) continue;
        Listed l;
        l.host = host;
        l.machine = machine;
        l.id = *id;
        l.crew = text(row, "crew") ? *text(row, "crew") : "agent";
        l.agent = text(row, "source") ? *text(row, "source") : "agent";
        l.lane = text(row, "lane") ? *text(row, "lane") : "raw";
        auto pid = integer(row, "pid");
        l.pid = pid.value_or(0);
        l.cwd = text(row, "cwd") ? *text(row, "cwd") : "";
        std::optional<std::string> claude;
        // A row without a pid looks up "-1" instead of the 0 stored in the listing, so it does not
        // pick up a status filed under "0".
        if (auto it = status.find(std::to_string(pid.value_or(-1))); it != status.end()) claude = it->second;
        l.state = state(row, claude);
        out.rows.push_back(std::move(l));
    }
    return out;
}

std::string sshFailure(int status, std::string_view standardError, std::string_view host) {
    std::string message = "exit " + std::to_string(status);
    const std::string clean = UnicodeText::sanitized(standardError);
    // The last line that is not blank wins, since ssh may print warnings ahead of the actual
    // error. With no such line the message stays "exit 255" or whatever the status was.
    for (auto line : UnicodeText::split(clean, '\n', false)) {
        auto t = UnicodeText::trimWhite(line);
        if (!t.empty()) message = std::string(t);
    }
    if (message.find("Permission denied") != std::string::npos)
        message = "no key accepted — `ssh-copy-id " + std::string(host) + "` once";
    return message;
}

std::string transcriptCommand(int64_t pid, uint64_t maxBytes) {
    // The session file names the working folder and session id, from which the transcript path is
    // built: "/srv/my.app" becomes "-srv-my-app". With a size of 1000 and a limit of 300, reading
    // starts at byte 700 and drops everything through the first newline, so the tail does not open
    // with half a line. The flush keeps the two printed lines ahead of the bytes, which bypass the
    // text buffer. A missing transcript prints size 0 and no tail.
    const std::string script = joinLines({
        "import json,os,sys",
        "r=json.load(open(sys.argv[1])); cwd=r.get('cwd',''); sid=r.get('sessionId','')",
        "slug=''.join('-' if ch in '/.' else ch for ch in cwd)",
        "p=os.path.expanduser('~/.claude/projects/%s/%s.jsonl'%(slug,sid)); n=int(sys.argv[2])",
        "print(json.dumps(r))",
        "try:",
        "    sz=os.path.getsize(p); print(sz)",
        "    f=open(p,'rb'); f.seek(max(0,sz-n)); d=f.read()",
        "    if sz>n: d=d.split(b'\\n',1)[1] if b'\\n' in d else b''",
        "    sys.stdout.flush(); sys.stdout.buffer.write(d)",
        "except FileNotFoundError: print(0)",
    });
    const std::string p = std::to_string(pid);
    // The script goes through printf '%s' so that its backslashes reach Python untouched. A
    // missing session file ends with exit code 3 and a message on standard error.
    return "R=\"$HOME/.claude/sessions/" + p + ".json\"; [ -f \"$R\" ] || { echo \"no record for pid " + p +
           "\" >&2; exit 3; }; python3 -c \"$(printf '%s' '" + singleQuoted(script) + "')\" \"$R\" " +
           std::to_string(maxBytes);
}

Result<Transcript, std::string> readTranscriptReply(std::string_view output) {
    auto first = output.find('\n');
    if (first == std::string_view::npos) return tl::unexpected(std::string("empty reply"));
    const std::string bad = "bad transcript reply";
    auto head = output.substr(0, first);
    json doc = json::parse(head.begin(), head.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return tl::unexpected(bad);
    auto record = AgentRecord::fromJson(doc);
    if (!record) return tl::unexpected(bad);
    auto rest = output.substr(first + 1);
    auto second = rest.find('\n');
    if (second == std::string_view::npos) return tl::unexpected(bad);
    auto sizeText = rest.substr(0, second);
    while (!sizeText.empty() && (sizeText.front() == ' ' || sizeText.front() == '\t')) sizeText.remove_prefix(1);
    while (!sizeText.empty() && (sizeText.back() == ' ' || sizeText.back() == '\t')) sizeText.remove_suffix(1);
    uint64_t size = 0;
    auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // The whole line has to be one number: "12x", an empty line and a value too large for 64 bits
    // are all refused.
    if (sizeText.empty() || ec != std::errc() || end != sizeText.data() + sizeText.size()) return tl::unexpected(bad);
    return Transcript{*record, size, UnicodeText::sanitized(rest.substr(second + 1))};
}

Result<std::string, std::string> remoteAttach(std::string_view id) {
    // The id goes into the paths below without quoting of its own, so this check must come before
    // any text is built.
    if (!SessionIds::isHolderId(id))
        return tl::unexpected("cannot attach " + UnicodeText::sanitized(id.substr(0, 40)) +
                              " — not a session id (1 to 16 hexadecimal digits)");
    // Stands in for nc where that is not installed. The sending thread is a daemon, so the program
    // ends as soon as the socket closes, even while a read of standard input is still blocked.
    // read1 hands over bytes as they arrive instead of waiting for a full buffer.
    const std::string relay = joinLines({
        "import socket,sys,threading;s=socket.socket(socket.AF_UNIX);s.connect(sys.argv[1])",
        "def up():",
        "  while True:",
        "    d=sys.stdin.buffer.read1(65536)",
        "    if not d: break",
        "    s.sendall(d)",
        "threading.Thread(target=up,daemon=True).start()",
        "while True:",
        "  d=s.recv(65536)",
        "  if not d: break",
        "  sys.stdout.buffer.write(d);sys.stdout.buffer.flush()",
    });
    const std::string i(id);
    // Tries the socket in the macOS folder first, then in the XDG state folder, with
    // ~/.local/state as its default. exec replaces the shell, so no extra process sits between ssh
    // and the relay.
    const std::string s = "P=\"$HOME/Library/Application Support/Vorn/sessions/" + i +
                          ".sock\"; [ -S \"$P\" ] || P=\"${XDG_STATE_HOME:-$HOME/.local/state}/vorn/sessions/" + i +
                          ".sock\"" + "; if command -v nc >/dev/null 2>&1; then exec nc -U \"$P\"; " +
                          "else exec python3 -c " + "'" + singleQuoted(relay) + "'" + " \"$P\"; fi";
    // Quoted a second time as a whole, because the relay already carries single quotes. Naming sh
    // keeps the syntax independent of the user's login shell on the other machine.
    return "sh -c '" + singleQuoted(s) + "'";
}

std::string attachLine(std::string_view id) {
    // dump escapes any newline within the id, so the one added here is the only line end.
    return json{{"op", "attach"}, {"id", UnicodeText::sanitized(id)}}.dump() + "\n";
}

std::string shortLabel(std::string_view host) {
    // Only the first label of the name is examined, in lower case: "Office-MacBook-Pro.local"
    // becomes "office-macbook-pro" and gives "MBP".
    std::string name = firstPiece(lowerAscii(host), '.');
    if (name.find("macbook-pro") != std::string::npos || endsWith(name, "-mbp") || name == "mbp") return "MBP";
    if (name.find("macbook-air") != std::string::npos || endsWith(name, "-mba") || name == "mba") return "MBA";
    if (name.find("mini") != std::string::npos) return "MINI";
    if (name.find("studio") != std::string::npos) return "STUDIO";
    // Without a known model word the part before the first hyphen serves: "build-01.local" gives
    // "BUILD".
    std::string first = firstPiece(name, '-');
    for (char& c : first)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return first;
}

}  // namespace vorn::RemoteLobbyRules
