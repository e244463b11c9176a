#pragma once
// The words of `show <file> [--placement right|left|below|above] [--anchors pid,pid…] [--close]
// [--recent] [--back]`, read left to right: "--close", "--recent" and "--back" act at once, so the
// words after them are not read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Where the document viewer goes beside its anchor.
enum class DocPlacement { right = 0, left = 1, below = 2, above = 3 };
std::string_view placementName(DocPlacement placement);
// Any word but the four names is `right`.
DocPlacement placementNamed(std::string_view word);
inline bool isStacked(DocPlacement p) { return p == DocPlacement::below || p == DocPlacement::above; }
inline bool isFirst(DocPlacement p) { return p == DocPlacement::left || p == DocPlacement::above; }

struct ShowArguments {
    enum class Action { show, close, recent, back, refused };
    Action action = Action::refused;
    std::string path;                 // show
    DocPlacement placement = DocPlacement::right;
    std::vector<int32_t> anchors;
    std::string refusal;              // refused: the reply text (code 2)

    static inline const std::string usage = "usage: show <file> [--placement right|left|below|above] [--close]";
    static ShowArguments parse(const std::vector<std::string>& words);
    // Comma-separated process ids; pieces that are not 32-bit decimal integers are dropped.
    static std::vector<int32_t> pids(std::string_view list);
};

}  // namespace vorn
