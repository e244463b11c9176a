/*
 * Reads a terminal screen as text to find a selection list that a command line tool has drawn, and
 * works out the key presses that choose an entry. The parser works upwards from the footer hint to
 * the pointer, then spreads out to the option rows and the title above them. Screen text first
 * goes through screenLines, because the indentation tests understand plain spaces only. Key
 * sequences are returned as bytes and not sent from here.
 */
#include "VornCore/agents/ScreenPicker.h"

#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::ScreenPicker {

using UnicodeText::startsWith;
using TextLines::trimmed;

namespace {

constexpr std::string_view kPointer = "\u276F";
constexpr std::string_view kTicked[] = {"[\u2714]", "[\u2713]", "[x]"};
constexpr std::string_view kEmptyBox = "[ ]";
const Bytes kUp{0x1B, 0x5B, 0x41}, kDown{0x1B, 0x5B, 0x42};
constexpr uint8_t kReturn = 0x0D;

const IcuRegex& footer() {
    // Group 2 is set only by the "Esc to" alternative and holds the one or two words after it,
    // which parse reports as the escape action.
    static const IcuRegex re("(Enter to confirm|Space to select|Esc to (\\w+(?: \\w+)?))");
    return re;
}

const IcuRegex& leadingNumber() {
    static const IcuRegex re("^\\d+\\.\\s+");
    return re;
}

const IcuRegex& trailingSpace() {
    static const IcuRegex re("\\s+$");
    return re;
}

// Empty terminal cells (NUL) and NO-BREAK SPACEs become plain spaces.
std::string blankCells(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // NO-BREAK SPACE is the two bytes C2 A0 in UTF-8, so both are consumed for one space and
        // the column count stays right.
        if (text[i] == '\0') {
            out += ' ';
        } else if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t indent(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

std::optional<Option> optionOf(const std::string& line) {
    std::string text = trimmed(line);
    // The marks are peeled off in the order they are drawn: pointer, number, box. "❯ 1. [x] Tests"
    // ends as the label "Tests" with checked true. Without a box, checked stays empty, which
    // differs from an unticked box.
    if (startsWith(text, kPointer)) text = trimmed(text.substr(kPointer.size()));
    text = leadingNumber().removeFirst(text);
    std::optional<bool> checked;
    for (auto box : kTicked)
        if (startsWith(text, box)) {
            checked = true;
            text = trimmed(text.substr(box.size()));
            break;
        }
    if (!checked && startsWith(text, kEmptyBox)) {
        checked = false;
        text = trimmed(text.substr(kEmptyBox.size()));
    }
    if (text.empty()) return std::nullopt;
    return Option{text, checked};
}

}  // namespace

std::vector<std::string> screenLines(std::string_view screen) {
    std::vector<std::string> lines = TextLines::split(screen, '\n');
    for (auto& l : lines) l = blankCells(l);
    return lines;
}

bool isRuleLine(std::string_view line) {
    std::string t = trimmed(line);
    size_t count = 0;
    // Both rule characters take three bytes in UTF-8, hence the step. Any other character fails
    // the comparison, and a line needs at least ten rule characters, so short dashes do not count.
    for (size_t i = 0; i < t.size(); i += 3, ++count) {
        std::string_view ch = std::string_view(t).substr(i, 3);
        if (ch != "\u2500" && ch != "\u2501") return false;
    }
    return count >= 10;
}

std::optional<Picker> parse(std::string_view screen) {
    std::vector<std::string> lines = screenLines(screen);
    const int n = static_cast<int>(lines.size());

    int foot = -1;
    // Searches from the bottom so that the newest footer wins over older output. Lines with a
    // pointer are passed over, since an option's label could contain the same words.
    for (int i = n - 1; i >= 0; --i)
        if (lines[i].find(kPointer) == std::string::npos && footer().contains(lines[i])) {
            foot = i;
            break;
        }
    // A footer on the first line has no room for options above it.
    if (foot <= 0) return std::nullopt;

    int pointer = -1;
    for (int i = foot - 1; i >= 0; --i)
        if (startsWith(trimmed(lines[i]), kPointer)) {
            pointer = i;
            break;
        }
    if (pointer < 0) return std::nullopt;

    // A pointer inside a ruled box is the CLI's own input prompt, not a picker.
    for (int i = pointer; i <= foot; ++i)
        if (isRuleLine(lines[i])) return std::nullopt;

    const std::string& pointerLine = lines[pointer];
    // Counted in characters, not bytes, so that it compares with the indentation of other rows.
    // For a pointer after two spaces the threshold is 3: an option indented by four belongs to the
    // list, while a heading indented by two does not. A blank row ends the list in either
    // direction.
    size_t column = UnicodeText::characterCount(std::string_view(pointerLine).substr(0, pointerLine.find(kPointer)));
    size_t threshold = column + 1;
    auto belongs = [&](int i) {
        std::string t = trimmed(lines[i]);
        return !t.empty() && (startsWith(t, kPointer) || indent(lines[i]) >= threshold);
    };

    int top = pointer;
    for (int i = pointer - 1; i >= 0 && belongs(i); --i) top = i;
    int bottom = pointer;
    for (int i = pointer + 1; i < foot && belongs(i); ++i) bottom = i;

    Picker picker;
    for (int i = top; i <= bottom; ++i)
        if (auto o = optionOf(lines[i])) picker.options.push_back(std::move(*o));
    if (picker.options.size() < 2) return std::nullopt;

    std::vector<std::string> title;
    // Collects at most six lines that are not blank, walking up until a rule. Each goes in at the
    // front, so the title reads from top to bottom.
    for (int i = top - 1; i >= 0 && title.size() < 6; --i) {
        if (isRuleLine(lines[i])) break;
        std::string t = trimmed(lines[i]);
        if (!t.empty()) title.insert(title.begin(), t);
    }
    picker.title = TextLines::join(title, " \u00B7 ");

    // In "Enter to confirm · Esc to cancel" the first match has no group 2, so the loop goes on to
    // the second and takes "cancel".
    for (const auto& m : footer().all(lines[foot]))
        if (m.groups.size() > 2 && m.groups[2]) {
            picker.escape = m.groups[2];
            break;
        }
    picker.cursor = pointer - top;
    return picker;
}

Bytes keys(int from, int to) {
    Bytes out;
    // Going from 0 to 2 gives Down, Down, Return. With equal positions no arrow is sent, only
    // Return.
    const Bytes& step = to > from ? kDown : kUp;
    for (int i = 0, n = to > from ? to - from : from - to; i < n; ++i) out.insert(out.end(), step.begin(), step.end());
    out.push_back(kReturn);
    return out;
}

std::optional<Bytes> stopTasksKeys(std::string_view screen) {
    auto picker = parse(screen);
    // The title has to begin with this phrase, so other pickers yield no keys even if one of their
    // options has a matching label.
    if (!picker || !startsWith(picker->title, "Background work is running")) return std::nullopt;
    for (size_t i = 0; i < picker->options.size(); ++i)
        if (startsWith(picker->options[i].label, "Exit and stop")) return keys(picker->cursor, static_cast<int>(i));
    return std::nullopt;
}

std::vector<std::string> tail(std::string_view screen, size_t max) {
    std::vector<std::string> lines = screenLines(screen);
    for (auto& l : lines) l = trailingSpace().removeAll(l);
    // Looks from the bottom for an empty prompt between two rules and cuts it off with everything
    // below it. A prompt that holds typed text does not match and stays. The loop stops at index
    // 2, so i - 2 cannot wrap around.
    for (size_t i = lines.size(); i-- > 2;) {
        if (isRuleLine(lines[i - 2]) && trimmed(lines[i - 1]) == kPointer && isRuleLine(lines[i])) {
            lines.resize(i - 2);
            break;
        }
    }
    std::vector<std::string> kept;
    for (auto& l : lines)
        if (!trimmed(l).empty()) kept.push_back(std::move(l));
    return TextLines::last(std::move(kept), max);
}

bool askPickerStillUp(std::string_view screen) {
    // Only the last ten lines with content are searched, so a hint that has scrolled further up
    // does not count.
    std::string text = TextLines::join(tail(screen, 10), "\n");
    for (std::string_view phrase : {"to add notes", "Esc to cancel", "Enter to select"})
        if (text.find(phrase) != std::string::npos) return true;
    return false;
}

}  // namespace vorn::ScreenPicker
