#pragma once
// The words of `ring trace NAME x,y …` and `ring render PATH [NAME] [SLOT] [CHILD] [--frame
// reveal|hide|fire:0…1] [--motion iris|crt]`.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::RingWords {

// Each word "x,y" with exactly two decimal numbers (empty pieces dropped, other pieces skipped).
std::vector<std::pair<double, double>> tracePoints(const std::vector<std::string>& words, size_t from);

struct Frame {
    enum class Kind { reveal, hide, fire };
    Kind kind = Kind::reveal;
    int slot = 0;  // fire only
    double progress = 0;
};

struct Render {
    std::string path;
    std::optional<std::string> name;
    std::optional<int> slot;
    std::optional<int> child;
    std::optional<Frame> frame;
    // The cassette look for this render only: true for "crt", false for another word; none: as it is.
    std::optional<bool> cassette;
};

inline const std::string frameUsage = "usage: ring render PATH [NAME] [SLOT] [CHILD] [--frame reveal|hide|fire:0\u20261]";
inline const std::string renderUsage =
    "usage: ring render PATH [NAME] [SLOT] [CHILD] [--frame reveal|hide|fire:0\u20261] [--motion iris|crt]";

// The words start with "render"; the refusal is the usage text to answer with code 2.
Result<Render, std::string> render(std::vector<std::string> words);

}  // namespace vorn::RingWords
