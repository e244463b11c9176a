// Arbitrary text through the readers of the desk verbs' outside input: video links (clipboard and
// socket words), feedback drafts, show's arguments, the ring's trace and render words, and the
// verbs' numbers. None may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/control/FeedbackDraft.h"
#include "VornCore/control/RingWords.h"
#include "VornCore/control/ShowArguments.h"
#include "VornCore/control/VerbWords.h"
#include "VornCore/tv/TVLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool bare : {false, true})
        if (auto target = vorn::TVLink::parse(text, bare)) {
            target->watchURL();
            target->label();
        }
    vorn::TVLink::seconds(text);
    vorn::FeedbackDraft::parse(text);
    vorn::VerbWords::decimal(text);
    vorn::VerbWords::whole(text);
    vorn::VerbWords::firstCharacters(text, size % 97);
    // The text split at blanks as a word list.
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    vorn::ShowArguments::parse(words);
    vorn::RingWords::tracePoints(words, 0);
    words.insert(words.begin(), "render");
    vorn::RingWords::render(words);
    return 0;
}
