#pragma once
// The command lines of the voice tool:
//   gorb listen --help
//   gorb listen --stream [--levels] [--wake WORD] [--context HINT] [--input FILE.wav]
//   gorb say TEXT…            (also: gorb speak [--verbatim] TEXT…)
// `--input` reads the sound from a WAV file instead of the sound server's default source (tests
// and recordings); everything else is the program's interface to the desk.
#include <optional>
#include <string>
#include <vector>

namespace gorb {

struct Arguments {
    enum class Command { help, listen, say };
    Command command = Command::help;
    bool stream = false;
    bool levels = false;
    std::optional<std::string> wake;  // the wake word; listening for it when given
    std::string context;              // names the speaker may use
    std::optional<std::string> input;
    std::string text;                 // say: the words, joined with single blanks
};

// The arguments after the program's name; the refusal is the message for standard error.
struct Parsed {
    std::optional<Arguments> arguments;
    std::string error;
};
Parsed parse(const std::vector<std::string>& args);

// What `listen --help` prints: the options that announce streaming, levels and the wake word.
const char* listenHelp();
const char* usage();

}  // namespace gorb
