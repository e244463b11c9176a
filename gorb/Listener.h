#pragma once
// Listening: the recogniser (pocketsphinx with Debian's US English model) turns the sound into
// utterances, cut where the speech pauses. In wake mode it first spots the wake word alone
// (keyword spotting), then takes the next utterance as the command, and goes back to spotting.
#include <atomic>

#include "gorb/Arguments.h"
#include "gorb/SoundInput.h"

namespace gorb {

// Runs until the sound ends, standard input ends (live sound without wake mode) or `stop` is set;
// gives the exit status.
int listen(const Arguments& args, SoundInput& input, const std::atomic<bool>& stop);

}  // namespace gorb
