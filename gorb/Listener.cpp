/*
 * Feeds sound chunk by chunk to one pocketsphinx decoder and reports what it hears as events.
 * `listen` is a loop over two modes: spotting searches for the wake word alone, command uses the
 * language model, and the mode must change together with the decoder's active search. Speech
 * followed by a pause ends an utterance; `inSpeech` and `waited` carry that state from chunk to
 * chunk. Every way out of the loop sets or keeps a close reason, and the code after it finishes
 * the open utterance before the close event.
 */
#include "gorb/Listener.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <pocketsphinx.h>

#include "gorb/Events.h"

#ifndef GORB_MODEL_DIR
// A build may define another directory; it must hold the acoustic model, dictionary and language
// model under the names `listen` appends.
#define GORB_MODEL_DIR "/usr/share/pocketsphinx/model/en-us"
#endif

namespace gorb {

namespace {

constexpr size_t kChunk = kSampleRate / 10;  // 100 ms
constexpr double kCommandWait = 6.0;         // seconds after the wake word for a command to start

struct Decoder {
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;
    // Frees whatever was made, so each early return of `listen` is covered, also when only the
    // config exists.
    ~Decoder() {
        if (ps) ps_free(ps);
        if (config) cmd_ln_free_r(config);
    }
};

std::string hypothesis(ps_decoder_t* ps) {
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps, &score);
    return hyp ? std::string(hyp) : std::string();
}

// Level relative to full scale: samples all at 16384 give an rms of 0.5, about -6 dB. Silence has
// no logarithm, so it gets the floor of -90.
double decibels(const std::vector<int16_t>& samples) {
    if (samples.empty()) return -90;
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    const double rms = std::sqrt(sum / double(samples.size())) / 32768.0;
    return rms > 0 ? std::max(-90.0, 20 * std::log10(rms)) : -90.0;
}

// Whether standard input has ended (the caller closed its end of the pipe).
bool inputClosed() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 makes this a mere look, so the sound loop is never held up by a quiet
    // standard input.
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char buf[256];
    // Bytes that did arrive are read and thrown away; only a read of nothing or an error counts as
    // the end.
    return ::read(STDIN_FILENO, buf, sizeof buf) <= 0;
}

// Splits at commas and trims blanks: "Ann, ,Bob Lee" gives "Ann" and "Bob Lee". A piece of blanks
// alone becomes empty and is skipped.
std::vector<std::string> contextWords(const std::string& hint) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= hint.size()) {
        size_t end = hint.find(',', at);
        if (end == std::string::npos) end = hint.size();
        std::string word = hint.substr(at, end - at);
        word.erase(0, word.find_first_not_of(" \t"));
        word.erase(word.find_last_not_of(" \t") + 1);
        if (!word.empty()) words.push_back(word);
        at = end + 1;
    }
    return words;
}

}  // namespace

int listen(const Arguments& args, SoundInput& input, const std::atomic<bool>& stop) {
    const std::string model = GORB_MODEL_DIR;
    Decoder d;
    d.config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "/en-us").c_str(), "-dict",
                           (model + "/cmudict-en-us.dict").c_str(), "-lm", (model + "/en-us.lm.bin").c_str(),
                           "-kws_threshold", "1e-30", "-logfn", "/dev/null", nullptr);
    if (d.config) d.ps = ps_init(d.config);
    if (!d.ps) {
        Events::warning("no speech model in " + model + " (install pocketsphinx-en-us)");
        Events::close("no_model");
        return 1;
    }
    // The name of the default search must be taken before "wake" is made active; it is the way
    // back to the language model.
    const std::string lm = ps_get_search(d.ps);
    std::string wakeWord;
    if (args.wake) {
        wakeWord = *args.wake;
        // The dictionary's words are in lower case; the cast keeps `tolower` defined for bytes
        // above 127.
        for (char& c : wakeWord) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ps_set_keyphrase(d.ps, "wake", wakeWord.c_str()) < 0) {
            Events::warning("the wake word \"" + *args.wake + "\" is not in the dictionary");
            Events::close("bad_wake_word");
            return 2;
        }
        ps_set_search(d.ps, "wake");
    }
    // The recogniser's language model is fixed: the names of the hint are not used, and said so.
    Events::open(contextWords(args.context));

    enum class Mode { spotting, command } mode = args.wake ? Mode::spotting : Mode::command;
    // Pocketsphinx changes its search only between utterances, hence end, switch, start in this
    // order.
    auto restart = [&](const std::string& search) {
        ps_end_utt(d.ps);
        if (ps_get_search(d.ps) != search) ps_set_search(d.ps, search.c_str());
        ps_start_utt(d.ps);
    };
    ps_start_utt(d.ps);
    bool inSpeech = false;   // speech began in this utterance
    double waited = 0;       // seconds since the wake word, while no command has begun
    std::string closeReason = "input_end";
    std::vector<int16_t> chunk;
    // Only live sound heeds standard input; a file is read to its end even when standard input is
    // closed.
    const bool watchInput = input.live();
    while (true) {
        if (stop) {
            closeReason = "terminated";
            break;
        }
        if (watchInput && inputClosed()) {
            closeReason = "eof";
            break;
        }
        if (!input.read(chunk, kChunk)) {
            if (input.live()) closeReason = "capture_ended";
            break;
        }
        // Live sound may give an empty chunk after a short wait, which brings the loop back to the
        // checks for stopping.
        if (chunk.empty()) continue;
        ps_process_raw(d.ps, chunk.data(), chunk.size(), FALSE, FALSE);
        const bool speech = ps_get_in_speech(d.ps);
        if (args.levels) Events::level(decibels(chunk), speech);
        if (mode == Mode::spotting) {
            // Keyword spotting can answer in the middle of an utterance, so this is asked before
            // looking for a pause.
            if (!hypothesis(d.ps).empty()) {
                Events::wake(wakeWord);
                // The command usually follows in the same breath: the new utterance starts now.
                restart(lm);
                mode = Mode::command;
                inSpeech = false;
                waited = 0;
                continue;
            }
            if (speech) {
                inSpeech = true;
            } else if (inSpeech) {
                // Speech passed without the wake word: the next stretch is searched afresh.
                restart("wake");
                inSpeech = false;
            }
            continue;
        }
        if (speech) {
            inSpeech = true;
            continue;
        }
        if (inSpeech) {
            // The utterance is ended first so that the hypothesis is the final one.
            ps_end_utt(d.ps);
            const std::string text = hypothesis(d.ps);
            Events::utterance(text, "silence");
            inSpeech = false;
            if (args.wake && !text.empty()) {
                mode = Mode::spotting;
                restart("wake");
            } else {
                // Without a wake word, or when nothing was understood, the same search goes on; in
                // wake mode the speaker gets the full wait again.
                ps_start_utt(d.ps);
            }
            waited = 0;
            continue;
        }
        if (args.wake) {
            // Time is counted in samples, not by the clock, so a file read faster than speech
            // times out at the same point of the sound. About sixty full chunks make the 6
            // seconds.
            waited += double(chunk.size()) / kSampleRate;
            if (waited >= kCommandWait) {
                Events::wakeTimeout();
                mode = Mode::spotting;
                restart("wake");
            }
        }
    }
    ps_end_utt(d.ps);
    // A command cut off by the end is still reported; speech heard while spotting is not.
    if (mode == Mode::command && inSpeech) Events::utterance(hypothesis(d.ps), "end_of_input");
    Events::close(closeReason);
    return closeReason == "terminated" ? 15 : 0;
}

}  // namespace gorb
