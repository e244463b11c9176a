/*
 * Generates AppleScript source for Terminal and iTerm2 that finds the tab or session with a given
 * tty and reads it, types into it or closes it. Nothing is run here; the caller gets the text, or
 * nothing for other kinds of host. Values that vary enter a script through Q, as a quoted literal,
 * or through expr, as a concatenation for arbitrary bytes. Each script returns from inside its
 * loops at the first match, so the final return is reached when no tty matched.
 */
#include "VornCore/agents/TerminalLinkScripts.h"

#include <initializer_list>

namespace vorn::TerminalLink {

namespace {

// Puts line breaks between the lines and none after the last.
std::string joined(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

bool drivable(const AgentHost& host) {
    return host.kind == AgentHost::Kind::terminal || host.kind == AgentHost::Kind::iterm;
}

}  // namespace

std::string Q(std::string_view text) {
    std::string doubled;
    for (char c : text) {
        if (c == '\\') doubled += "\\\\";
        else doubled += c;
    }
    std::string out = "\"";
    for (char c : doubled) {
        if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

// Builds an expression whose value is the given bytes. Printable characters gather into runs and
// the others become character ids, so h, i, 27, x gives "hi" & (character id 27) & "x".
std::string expr(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> terms;
    std::string run;
    for (uint8_t b : bytes) {
        // Quotes and backslashes are left out of the runs, so they appear as ids 34 and 92 and
        // need no escaping.
        if (b >= 32 && b <= 126 && b != '"' && b != '\\') {
            run += static_cast<char>(b);
            continue;
        }
        // The pending run is written out before the id, which keeps the bytes in order.
        if (!run.empty()) terms.push_back(Q(run));
        run.clear();
        terms.push_back("(character id " + std::to_string(b) + ")");
    }
    if (!run.empty()) terms.push_back(Q(run));
    // No bytes still have to give a valid expression, so the result is an empty literal.
    if (terms.empty()) return "\"\"";
    std::string out;
    for (const auto& t : terms) out += (out.empty() ? "" : " & ") + t;
    return out;
}

std::optional<std::string> screenScript(const AgentHost& host) {
    if (!drivable(host)) return std::nullopt;
    // host.text is compared with the tty the application reports, so it must be spelled the same
    // way.
    const std::string tty = Q(host.text);
    if (host.kind == AgentHost::Kind::terminal)
        return joined({"tell application \"Terminal\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                       "      if tty of t is " + tty + " then return contents of t", "    end repeat", "  end repeat",
                       "end tell", "return \"\""});
    // iTerm2 needs one loop more than Terminal, because a tab can be split into several sessions,
    // each with its own tty.
    return joined({"tell application \"iTerm2\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                   "      repeat with s in sessions of t",
                   "        if tty of s is " + tty + " then return contents of s", "      end repeat", "    end repeat",
                   "  end repeat", "end tell", "return \"\""});
}

std::optional<std::string> script(const AgentHost& host, std::string_view text) {
    if (!drivable(host)) return std::nullopt;
    const std::string tty = Q(host.text);
    // "in t" directs do script at the existing tab; without it Terminal would open a new window.
    // The lines that begin with two dashes are AppleScript comments and travel with the script.
    if (host.kind == AgentHost::Kind::terminal)
        return joined({"tell application \"Terminal\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                       "      if tty of t is " + tty + " then",
                       "        -- do script always appends Return, and with the text it lands as a paste; a second,",
                       "        -- empty do script a beat later is a lone Return, which submits.",
                       "        do script " + Q(text) + " in t", "        delay 0.25", "        do script \"\" in t",
                       "        return \"ok\"", "      end if", "    end repeat", "  end repeat", "end tell",
                       "return \"no tab\""});
    // "newline no" holds back the Return that write text would otherwise add. The later write of
    // an empty text leaves its newline on, and so sends nothing but the Return.
    return joined({"tell application \"iTerm2\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                   "      repeat with s in sessions of t", "        if tty of s is " + tty + " then",
                   "          -- text, a beat, then Return alone: in one burst Claude reads it as a paste and",
                   "          -- the Return becomes a newline in the prompt (HAIL never sent, 2026-09-25).",
                   "          tell s to write text " + Q(text) + " newline no", "          delay 0.25",
                   "          tell s to write text \"\"", "          return \"ok\"", "        end if", "      end repeat",
                   "    end repeat", "  end repeat", "end tell", "return \"no session\""});
}

std::optional<std::string> keysScript(const AgentHost& host, const std::vector<uint8_t>& bytes) {
    if (!drivable(host)) return std::nullopt;
    const std::string tty = Q(host.text);
    if (host.kind == AgentHost::Kind::terminal)
        return joined({"tell application \"Terminal\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                       "      if tty of t is " + tty + " then", "        do script (" + expr(bytes) + ") in t",
                       "        return \"ok\"", "      end if", "    end repeat", "  end repeat", "end tell",
                       "return \"no tab\""});
    // The parentheses make the whole concatenation the argument of write text, before "newline no"
    // is read. No Return is added, so one has to be among the bytes if it is wanted.
    return joined({"tell application \"iTerm2\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                   "      repeat with s in sessions of t", "        if tty of s is " + tty + " then",
                   "          tell s to write text (" + expr(bytes) + ") newline no", "          return \"ok\"",
                   "        end if", "      end repeat", "    end repeat", "  end repeat", "end tell",
                   "return \"no session\""});
}

std::optional<std::string> closeScript(const AgentHost& host) {
    if (!drivable(host)) return std::nullopt;
    const std::string tty = Q(host.text);
    // Closing the window takes all its tabs along, so it happens only when the matched tab is the
    // sole one. Otherwise nothing is closed and the returned message says so, which callers must
    // tell apart from "ok".
    if (host.kind == AgentHost::Kind::terminal)
        return joined({"tell application \"Terminal\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                       "      if tty of t is " + tty + " then", "        if (count of tabs of w) is 1 then",
                       "          close w", "          return \"ok\"", "        end if",
                       "        return \"shared window — tab left open\"", "      end if", "    end repeat",
                       "  end repeat", "end tell", "return \"no tab\""});
    // A session can be closed by itself, so no count is needed and other splits of the tab stay
    // open.
    return joined({"tell application \"iTerm2\"", "  repeat with w in windows", "    repeat with t in tabs of w",
                   "      repeat with s in sessions of t", "        if tty of s is " + tty + " then",
                   "          tell s to close", "          return \"ok\"", "        end if", "      end repeat",
                   "    end repeat", "  end repeat", "end tell", "return \"no session\""});
}

}  // namespace vorn::TerminalLink
