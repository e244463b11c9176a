// gorb: the desk's voice tool. `listen` writes what it hears as JSON event lines, `say` speaks.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "gorb/Arguments.h"
#include "gorb/Events.h"
#include "gorb/Listener.h"
#include "gorb/Speech.h"

namespace {

// Carries a stop request from the signal handler to gorb::listen(), which is handed this flag.
std::atomic<bool> stopRequested{false};

void onTerminate(int) { stopRequested = true; }

int listen(const gorb::Arguments& args) {
    // The handlers are installed before the input is opened, so a SIGTERM or SIGINT during opening
    // sets the flag instead of ending the process at once.
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A caller that went away must not end this program with SIGPIPE before its close event.
    signal(SIGPIPE, SIG_IGN);
    std::string error;
    auto input = args.input ? gorb::SoundInput::file(*args.input, error) : gorb::SoundInput::capture(error);
    // A failed opening is still told as events: a warning with the cause, then a close whose
    // reason separates a file (`bad_input`) from the sound server (`no_audio`).
    if (!input) {
        gorb::Events::warning(args.input ? error : "no sound server to listen to: " + error);
        gorb::Events::close(args.input ? "bad_input" : "no_audio");
        return 1;
    }
    return gorb::listen(args, *input, stopRequested);
}

}  // namespace

// Exit status: 0 after help or when say() reports no error, 1 when speaking failed, 2 when the
// words do not parse; listen() supplies its own.
int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    auto parsed = gorb::parse(words);
    if (!parsed.arguments) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const auto& args = *parsed.arguments;
    switch (args.command) {
        case gorb::Arguments::Command::help: std::fputs(gorb::listenHelp(), stdout); return 0;
        case gorb::Arguments::Command::listen: return listen(args);
        case gorb::Arguments::Command::say: {
            const std::string error = gorb::Speech::say(args.text);
            if (error.empty()) return 0;
            std::fprintf(stderr, "gorb say: %s\n", error.c_str());
            return 1;
        }
    }
    return 2;
}
