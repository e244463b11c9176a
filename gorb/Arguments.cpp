/*
 * Turns the words of the command line into an `Arguments` value or a message of refusal, printing
 * nothing itself. `parse` picks the reader by the first word; `parseListen` and `parseSay` then
 * walk the rest, and both rely on that first word being there. A `Parsed` leaves here with either
 * its arguments or its error filled, so a caller tests the optional before using it.
 */
#include "gorb/Arguments.h"

namespace gorb {

namespace {

Parsed refuse(std::string why) { return {std::nullopt, std::move(why)}; }

Parsed parseListen(const std::vector<std::string>& args) {
    Arguments a;
    a.command = Arguments::Command::listen;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Steps `i` onto the value, so the loop goes on behind it: after `--wake computer
        // --levels` the next option read is `--levels`. With no word left, `i` stays put and the
        // answer is nullopt.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Help returns before the `--stream` check below, so `listen --help` works alone; an
            // unknown option ahead of it is still refused.
            a.command = Arguments::Command::help;
            return {a, {}};
        }
        if (arg == "--stream") {
            a.stream = true;
        } else if (arg == "--levels") {
            a.levels = true;
        } else if (arg == "--wake" || arg == "--context" || arg == "--input") {
            auto v = value();
            if (!v) return refuse("gorb listen: " + arg + " needs a value");
            if (arg == "--wake") {
                if (v->empty()) return refuse("gorb listen: --wake needs a word");
                a.wake = *v;
            } else if (arg == "--context") {
                a.context = *v;
            } else {
                a.input = *v;
            }
        } else {
            return refuse("gorb listen: unknown option " + arg);
        }
    }
    if (!a.stream) return refuse("gorb listen: only --stream is supported");
    return {a, {}};
}

Parsed parseSay(const std::vector<std::string>& args) {
    Arguments a;
    a.command = Arguments::Command::say;
    size_t first = 1;
    // The setup console asks for its sentences verbatim; every sentence is spoken as written.
    if (args[0] == "speak" && first < args.size() && args[first] == "--verbatim") ++first;
    // One `--` is dropped, so `speak -- --verbatim x` speaks "--verbatim x" instead of taking the
    // option.
    if (first < args.size() && args[first] == "--") ++first;
    for (size_t i = first; i < args.size(); ++i) a.text += (a.text.empty() ? "" : " ") + args[i];
    // Empty words add nothing to the text, so `say ""` is refused like a bare `say`.
    if (a.text.empty()) return refuse("gorb " + args[0] + ": nothing to say");
    return {a, {}};
}

}  // namespace

Parsed parse(const std::vector<std::string>& args) {
    if (args.empty()) return refuse(usage());
    if (args[0] == "listen") return parseListen(args);
    if (args[0] == "say" || args[0] == "speak") return parseSay(args);
    return refuse(usage());
}

const char* listenHelp() {
    return "usage: gorb listen --stream [--levels] [--wake WORD] [--context HINT] [--input FILE.wav]\n"
           "\n"
           "Listens to the sound server's default source and writes one JSON event per line.\n"
           "  --stream          write events as they happen (open, utterance, close)\n"
           "  --levels          also write the input level about ten times a second\n"
           "  --wake WORD       listen for WORD, then for the command spoken after it\n"
           "  --context HINT    names the speaker may use (this recogniser does not use them)\n"
           "  --input FILE.wav  read a 16-bit WAV file instead of the sound server\n"
           "End of standard input finishes the current utterance and closes the stream.\n";
}

const char* usage() { return "usage: gorb listen --stream [options] | gorb listen --help | gorb say TEXT"; }

}  // namespace gorb
