/*
 * Reads the words of the ring commands into trace points or a `Render`. `render` works on its own
 * copy of the words: it first takes out the options with their values, then reads what is left by
 * position. A malformed frame refuses the command, while a slot or child that is no small whole
 * number is just left unset.
 */
#include "VornCore/control/RingWords.h"

#include <algorithm>

#include "VornCore/control/VerbWords.h"

namespace vorn::RingWords {

namespace {

std::vector<std::string> pieces(const std::string& word, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // After the last piece `start` is one past the size, which ends the loop. Empty pieces are
    // dropped, so "1,,2" gives "1" and "2".
    while (start <= word.size()) {
        size_t end = word.find(separator, start);
        if (end == std::string::npos) end = word.size();
        if (end > start) out.push_back(word.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<int> smallWhole(const std::string& word) {
    auto n = VerbWords::whole(word);
    // The bound is tested before the cast, so the value fits an `int`.
    if (!n || *n < -1000000 || *n > 1000000) return std::nullopt;
    return int(*n);
}

}  // namespace

std::vector<std::pair<double, double>> tracePoints(const std::vector<std::string>& words, size_t from) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = from; i < words.size(); ++i) {
        std::vector<double> numbers;
        for (const auto& piece : pieces(words[i], ','))
            if (auto v = VerbWords::decimal(piece)) numbers.push_back(*v);
        // Only the numbers are counted, so "3,x,4" is still the point (3, 4), while "3" and
        // "3,4,5" give none.
        if (numbers.size() == 2) out.emplace_back(numbers[0], numbers[1]);
    }
    return out;
}

Result<Render, std::string> render(std::vector<std::string> words) {
    Render out;
    if (auto at = std::find(words.begin(), words.end(), "--frame"); at != words.end()) {
        if (at + 1 == words.end()) return tl::unexpected(frameUsage);
        auto parts = pieces(*(at + 1), ':');
        if (parts.size() != 2) return tl::unexpected(frameUsage);
        auto progress = VerbWords::decimal(parts[1]);
        if (!progress || *progress < 0 || *progress > 1) return tl::unexpected(frameUsage);
        Frame frame;
        frame.progress = *progress;
        if (parts[0] == "reveal") frame.kind = Frame::Kind::reveal;
        else if (parts[0] == "hide") frame.kind = Frame::Kind::hide;
        else if (parts[0] == "fire") frame.kind = Frame::Kind::fire;
        else return tl::unexpected(frameUsage);
        // The slot of a fire is the fourth word as the words stand before the option is taken out.
        if (frame.kind == Frame::Kind::fire) frame.slot = smallWhole(VerbWords::at(words, 3)).value_or(0);
        out.frame = frame;
        // Later words move up by two, so in "render --frame hide:1 out.png" the path is again at
        // index 1.
        words.erase(at, at + 2);
    }
    if (auto at = std::find(words.begin(), words.end(), "--motion"); at != words.end() && at + 1 != words.end()) {
        out.cassette = *(at + 1) == "crt";
        words.erase(at, at + 2);
    }
    if (words.size() < 2) return tl::unexpected(renderUsage);
    out.path = words[1];
    if (words.size() > 2) out.name = words[2];
    if (words.size() > 3) out.slot = smallWhole(words[3]);
    if (words.size() > 4) out.child = smallWhole(words[4]);
    return out;
}

}  // namespace vorn::RingWords
