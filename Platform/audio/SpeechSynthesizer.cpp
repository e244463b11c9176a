/*
 * Records a sentence in a process-wide list, then launches espeak-ng detached with a copy of this
 * process's environment. Recording comes first, so a missing speaker still leaves its entry, and
 * the list grows until it is cleared.
 */
#include "Platform/audio/SpeechSynthesizer.h"

#include <cstdlib>
#include <map>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/Paths.h"

#include <unistd.h>  // environ

namespace vorn::SpeechSynthesizer {

namespace {

std::vector<std::string>& record() {
    static std::vector<std::string> said;
    return said;
}

}  // namespace

bool speak(const std::string& sentence) {
    record().push_back(sentence);
    const std::string speaker = "/usr/bin/espeak-ng";
    if (!Paths::isExecutableFile(speaker)) return false;
    std::vector<std::string> argv = {speaker};
    if (const char* wav = std::getenv("VORN_SPEECH_WAV"); wav && *wav) argv.insert(argv.end(), {"-w", wav});
    // "--" so that a sentence starting with "-" is spoken, not read as an option.
    argv.insert(argv.end(), {"--", sentence});
    std::map<std::string, std::string> env;
    // Entries are split at their first "=", so "A=b=c" gives A the value "b=c"; an entry without
    // "=" is left out.
    for (char** e = environ; e && *e; ++e) {
        const std::string kv(*e);
        const auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return ChildProcess::launchDetached(argv, env).has_value();
}

std::vector<std::string> spoken() { return record(); }

void reset() { record().clear(); }

}  // namespace vorn::SpeechSynthesizer
