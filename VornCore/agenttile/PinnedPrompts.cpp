/*
 * Builds the wording and pills shown while an agent works or waits, as plain values with no state
 * kept between calls. The pinned prompts share one builder that makes them items of kind ask, and
 * they differ by tag, text and pills. A pressed pill is turned back into an action by position,
 * through the button list returned with a pick or the key bytes of the screen prompt, so the order
 * of pills and actions must stay in step.
 */
#include "VornCore/agenttile/PinnedPrompts.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::PinnedPrompts {

namespace {

AgentStream::Item prompt(std::string id, std::string tag, std::optional<Date> at, std::string text,
                         std::vector<std::string> options) {
    return AgentStream::Item(std::move(id), AgentStream::Kind::ask, std::move(tag), at, std::move(text), std::nullopt,
                             std::move(options), false, true);
}

// The separator is added once out holds something, so leading empty parts leave no trace: "", "a",
// "b" with "," gives "a,b".
std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

}  // namespace

// A negative span shows as 0S. Minutes do not roll over into hours: 7200 gives "120M 0S".
std::string elapsed(long long seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds < 60) return std::to_string(seconds) + "S";
    return std::to_string(seconds / 60) + "M " + std::to_string(seconds % 60) + "S";
}

std::string liveStatus(const std::optional<std::string>& spinner, const std::optional<std::string>& toolLabel) {
    if (spinner && toolLabel) return *spinner + "  " + *toolLabel;
    if (spinner) return *spinner;
    if (toolLabel) return *toolLabel;
    return "THINKING\u2026";
}

// The walk goes from the end, so closed tool rows after the newest open one are passed over. An
// open row without any line still gives its tag and the dot.
std::optional<std::string> toolLabel(const std::vector<AgentStream::Item>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind == AgentStream::Kind::tool && it->open) {
            // A tool row may show several lines (a plan, a to-do list): the live row takes the first.
            const auto lines = UnicodeText::splitLineBreaks(it->text);
            return it->tag + " \u00B7 " + std::string(lines.empty() ? std::string_view() : lines.front());
        }
    return std::nullopt;
}

// The reason is cut twice, first to five lines and then to 480 characters, so neither many short
// lines nor one huge line can fill the tile. The question is added after the cuts and is kept
// whole.
AgentStream::Item permit(const SessionControls::Permission& permission, Date at) {
    std::vector<std::string> lines;
    for (auto l : UnicodeText::splitLineBreaks(permission.reason)) lines.emplace_back(l);
    if (lines.size() > 5) lines.resize(5);
    std::string body = joined(lines, "\n");
    // 479 characters plus the ellipsis make 480 again.
    if (UnicodeText::characterCount(body) > 480) body = std::string(UnicodeText::characterPrefix(body, 479)) + "\u2026";
    // A short six-line reason loses its last line above and gains this note.
    if (body.size() < permission.reason.size() && body != permission.reason) body += "\n(more in the terminal)";
    const std::string text = body.empty() ? permission.question : body + "\n\n" + permission.question;
    return prompt("permit", "PERMIT", at, text, permission.options);
}

// Options with a checked state go into the text as marked boxes; the others become pills. With a
// box at index 0, then "yes", "no" and an escape, the pills are YES, NO and ESC, and buttons holds
// 1, 2 and none.
Pick pick(const ScreenPicker::Picker& picker, const std::string& name) {
    Pick out;
    std::vector<std::string> labels;
    std::vector<std::string> boxes;
    for (size_t i = 0; i < picker.options.size(); ++i) {
        const auto& o = picker.options[i];
        if (o.checked) {
            boxes.push_back(std::string(*o.checked ? "\u2714 " : "\u2610 ") + o.label);
            continue;
        }
        labels.push_back(UnicodeText::upper(o.label));
        // The index is that of picker.options, boxes included, so it can differ from the pill's
        // own position. Each label pushed needs one entry here.
        out.buttons.push_back(static_cast<int>(i));
    }
    if (picker.escape) {
        labels.push_back("ESC \u00B7 " + UnicodeText::upper(*picker.escape));
        out.buttons.push_back(std::nullopt);
    }
    std::string text = picker.title;
    if (!boxes.empty()) text += "\n\n" + joined(boxes, "   ");
    text += "\n\n(on " + name + "'s screen \u2014 answering moves its cursor and presses Return)";
    out.item = prompt("pick", "PICK", std::nullopt, text, labels);
    return out;
}

AgentStream::Item unread(const std::vector<std::string>& lines, const std::string& name) {
    const std::string text = name + " is waiting on something Vorn can't read yet. Its screen ends:\n\n" +
                             joined(lines, "\n") + "\n\n(the keys go straight to its terminal)";
    return prompt("screen", "SCREEN", std::nullopt, text, kScreenPills);
}

// The cases follow the order of kScreenPills: carriage return, the cursor up and down sequences
// (ESC [ A and ESC [ B), then a lone ESC. The fifth pill and any index out of range give none.
std::optional<Bytes> screenKeys(int index) {
    switch (index) {
        case 0: return Bytes{13};
        case 1: return Bytes{27, 91, 65};
        case 2: return Bytes{27, 91, 66};
        case 3: return Bytes{27};
        default: return std::nullopt;
    }
}

// Names in another order, or the same names under another pid, give a different key: pid 412 with
// A and B gives "412|A,B".
std::string sorletKey(long long pid, const std::vector<std::string>& names) {
    return std::to_string(pid) + "|" + joined(names, ",");
}

std::optional<AgentStream::Item> sorlet(const SorletRefusal& refusal, const std::string& name, bool armed) {
    const std::string names = joined(refusal.names, ", ");
    const bool one = refusal.names.size() == 1;
    // Tested before armed, because arming does not lift a Keychain refusal: this prompt is
    // returned even when armed is true.
    if (refusal.kind == SorletRefusal::Kind::keychainACL)
        return prompt("sorlet", "SORLET", std::nullopt,
                      name + " is blocked on sorlet: the Keychain won't release " + names +
                          " to this sorlet binary without asking (its code identity changed, or the keychain is "
                          "locked). Arming won't fix that \u2014 run the command attended in " + name + "'s terminal.",
                      {"GO TO TERMINAL", "DISMISS"});
    if (armed) return std::nullopt;
    return prompt("sorlet", "SORLET", std::nullopt,
                  name + " is blocked on sorlet: " + names + " " + (one ? "is" : "are") +
                      " not armed for unattended reads. An agent's shell has no terminal, so sorlet refuses instead "
                      "of asking for your fingerprint. One Touch ID tap here arms " + (one ? "it" : "them") +
                      ", then Vorn tells " + name + " to retry.",
                  {"UNLOCK \u00B7 TOUCH ID", "DISMISS"});
}

std::string sorletRetry(const std::vector<std::string>& names) {
    return "sorlet: " + joined(names, ", ") + " " + (names.size() == 1 ? "is" : "are") +
           " now armed for unattended reads (the operator tapped Touch ID in Vorn). Retry the command sorlet refused.";
}

// These must match the tags that pick, permit and unread set. SORLET is not among them.
bool isScreenTag(const std::string& tag) { return tag == "PICK" || tag == "PERMIT" || tag == "SCREEN"; }

}  // namespace vorn::PinnedPrompts
