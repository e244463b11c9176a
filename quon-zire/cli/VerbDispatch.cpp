/*
 * Picks the client verb from the first argument and runs it with the rest. dispatch_verb answers
 * an empty command line and the version and help switches itself, then looks the name up in
 * verb_table; an unknown name ends with exit 1. Verbs are expected to end the process themselves,
 * so control does not come back to the caller.
 */
#include "quon-zire/cli/VerbDispatch.h"

#include <cstdlib>
#include <map>

#include "quon-zire/common/HolderVersion.h"
#include "quon-zire/cli/AttachVerb.h"
#include "quon-zire/cli/DismissVerb.h"
#include "quon-zire/cli/EndVerb.h"
#include "quon-zire/cli/EventsVerb.h"
#include "quon-zire/cli/ListVerb.h"
#include "quon-zire/cli/NewVerb.h"
#include "quon-zire/cli/OpVerbs.h"
#include "quon-zire/cli/RecoverVerb.h"
#include "quon-zire/cli/VerbOutcome.h"

namespace quon {
namespace {

using Verb = void (*)(const std::vector<std::string>&);

// Verbs are matched exactly and case-sensitively.
const std::map<std::string, Verb, std::less<>>& verb_table() {
    // Built once, on the first call. Each function takes the arguments without the verb's name. A
    // new verb needs an entry here and a line in usage_text, as neither is derived from the other.
    static const std::map<std::string, Verb, std::less<>> table = {
        {"attach", verb_attach},
        {"end", verb_end},
        {"list", verb_list},
        {"new", verb_new},
        {"recover", verb_recover},
        {"dismiss", verb_dismiss},
        {"say", verb_say},
        {"answer", verb_answer},
        {"set-model", verb_set_model},
        {"set-mode", verb_set_mode},
        {"set-effort", verb_set_effort},
        {"interrupt", verb_interrupt},
        {"events", verb_events},
    };
    return table;
}

}  // namespace

// The view is over a string literal, so it stays valid for the whole run. Neighbouring literals
// join, so a usage line may span two of them; the line ends only at "\n". The exit codes in the
// last line are written by hand and must follow the exit_code constants.
std::string_view usage_text() {
    return "usage: quon-hold --id <hex,≤16> [--crew NAME] [--cwd DIR] -- <cmd…>\n"
           "       quon-hold --id <hex,≤16> [--crew NAME] [--cwd DIR] --agent <claude|codex|grok|drane> "
           "[-- <extra vendor args…>]\n"
           "       quon-hold list [--orphans | --recoverable] [--json]\n"
           "       quon-hold end <id>\n"
           "       quon-hold recover <id> [--fresh] · dismiss <id>\n"
           "       quon-hold attach <id> [--read-only]   (raw lane, in this terminal; Ctrl-\\ detaches)\n"
           "       quon-hold new --agent <src> [--crew NAME] [--cwd DIR] [--allow-cli-answers] [-- <vendor args>]\n"
           "       quon-hold say <id> <text> · answer <id> <request_id> <answer> [--pattern P] · set-model <id> <m> · "
           "set-mode <id> <m> · set-effort <id> <low|medium|high|xhigh|max> · interrupt <id>\n"
           "       quon-hold events <id> [--since N] [--wait SECS]\n"
           "     exit: 0 ok · 1 usage · 2 no such session · 3 refused · 4 holder did not answer · 5 nothing new "
           "before --wait · 6 the vendor cannot resume\n";
}

std::string version_line() { return std::string(kHolderBanner) + "\n"; }

void dispatch_verb(std::vector<std::string> args) {
    // Must come before front(), which needs an element. The usage goes to standard error with exit
    // 1 here, but to standard output with exit 0 when help was asked for.
    if (args.empty()) finish({exit_code::usage, "", std::string(usage_text())});
    const std::string& first = args.front();
    // Switches count only in first place: in "list --help" the switch is left to the list verb.
    if (first == "-V" || first == "--version") finish({exit_code::ok, version_line(), ""});
    if (first == "-h" || first == "--help") finish({exit_code::ok, "", std::string(usage_text())});
    if (auto it = verb_table().find(first); it != verb_table().end()) {
        // {"recover", "ab12", "--fresh"} calls verb_recover with {"ab12", "--fresh"}.
        it->second(std::vector<std::string>(args.begin() + 1, args.end()));
        // Should a verb return all the same, this keeps control from reaching the unknown verb
        // message below and keeps the promise of [[noreturn]].
        std::exit(exit_code::ok);  // verbs end the process themselves
    }
    finish(failure("unknown verb " + first, exit_code::usage));
}

}  // namespace quon
