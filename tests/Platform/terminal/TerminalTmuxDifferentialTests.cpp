// The terminal screen against a peer no one here wrote: the recorded output of real programs (vim
// opening and quitting a file, less paging and quitting, man ls, one htop frame, seq 1 5000, a
// colour test; tests/fixtures/terminal/record.sh makes them) is fed to the emulator and to tmux at
// the same size, and every line of the scrollback and the screen must show the same characters with
// the same colours and attributes. Blank cells are compared by what shows of them (background,
// reverse video, underline); trailing blanks are left out, as tmux's capture leaves them.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/terminal/TerminalEmulator.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct Shown {
    std::string text;  // "" or " " for a blank cell
    std::string fg = "default", bg = "default";
    bool bold = false, dim = false, italic = false, underline = false, blink = false, reverse = false, strike = false;
};

bool blank(const Shown& c) { return c.text.empty() || c.text == " "; }

std::string look(const Shown& c) {
    if (blank(c)) return "bg=" + c.bg + (c.reverse ? " reverse fg=" + c.fg : "") + (c.underline ? " underline" : "");
    std::string k = "fg=" + c.fg + " bg=" + c.bg;
    for (auto [on, name] : {std::pair{c.bold, " bold"}, {c.dim, " dim"}, {c.italic, " italic"}, {c.underline, " underline"},
                            {c.blink, " blink"}, {c.reverse, " reverse"}, {c.strike, " strike"}})
        if (on) k += name;
    return k;
}

// One line as text with its looks in braces where they change.
std::string describe(const std::vector<Shown>& cells) {
    size_t n = cells.size();
    while (n > 0 && blank(cells[n - 1])) --n;
    std::string out, last;
    for (size_t i = 0; i < n; ++i) {
        const std::string k = look(cells[i]);
        if (k != last) out += "{" + k + "}";
        last = k;
        out += blank(cells[i]) ? " " : cells[i].text;
    }
    return out;
}

std::vector<std::string> emulatorLines(const std::string& bytes, int columns, int rows) {
    TerminalEmulator term(rows, columns);
    term.feed(bytes);
    std::vector<std::string> lines;
    for (int r = -term.historySize(); r < term.rows(); ++r) {
        std::vector<Shown> cells;
        for (int c = 0; c < term.columns(); ++c) {
            if (term.glyph(r, c).width == 0) continue;  // the right half of a wide character
            const TerminalEmulator::Cell cell = term.cell(r, c);
            cells.push_back(Shown{cell.character, cell.foreground, cell.background, cell.bold, cell.dim, cell.italic,
                                  cell.underline, cell.blink, cell.reverse, cell.strike});
        }
        lines.push_back(describe(cells));
    }
    return lines;
}

// tmux's `capture-pane -p -e`: text with SGR sequences whose pen carries from line to line.
std::vector<std::string> captureLines(const std::string& capture) {
    std::vector<std::string> lines;
    Shown pen;
    std::istringstream in(capture);
    std::string line;
    auto colour = [](const std::vector<int>& p, size_t& k) -> std::string {
        if (k + 2 < p.size() && p[k + 1] == 5) {
            k += 2;
            return "idx:" + std::to_string(p[k]);
        }
        if (k + 4 < p.size() && p[k + 1] == 2) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", p[k + 2] & 255, p[k + 3] & 255, p[k + 4] & 255);
            k += 4;
            return hex;
        }
        return "default";
    };
    while (std::getline(in, line)) {
        std::vector<Shown> cells;
        for (size_t i = 0; i < line.size();) {
            if (line.compare(i, 2, "\x1b[") == 0) {
                const size_t end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> p;
                std::istringstream params(line.substr(i + 2, end - i - 2));
                for (std::string v; std::getline(params, v, ';');) p.push_back(v.empty() ? 0 : std::stoi(v));
                if (p.empty()) p.push_back(0);
                for (size_t k = 0; k < p.size(); ++k) {
                    const int v = p[k];
                    if (v == 0) pen = Shown{};
                    else if (v == 1) pen.bold = true;
                    else if (v == 2) pen.dim = true;
                    else if (v == 3) pen.italic = true;
                    else if (v == 4) pen.underline = true;
                    else if (v == 5) pen.blink = true;
                    else if (v == 7) pen.reverse = true;
                    else if (v == 9) pen.strike = true;
                    else if (v == 22) pen.bold = pen.dim = false;
                    else if (v == 23) pen.italic = false;
                    else if (v == 24) pen.underline = false;
                    else if (v == 25) pen.blink = false;
                    else if (v == 27) pen.reverse = false;
                    else if (v == 29) pen.strike = false;
                    else if (v >= 30 && v <= 37) pen.fg = "idx:" + std::to_string(v - 30);
                    else if (v >= 90 && v <= 97) pen.fg = "idx:" + std::to_string(v - 90 + 8);
                    else if (v >= 40 && v <= 47) pen.bg = "idx:" + std::to_string(v - 40);
                    else if (v >= 100 && v <= 107) pen.bg = "idx:" + std::to_string(v - 100 + 8);
                    else if (v == 39) pen.fg = "default";
                    else if (v == 49) pen.bg = "default";
                    else if (v == 38) pen.fg = colour(p, k);
                    else if (v == 48) pen.bg = colour(p, k);
                    else ADD_FAILURE() << "tmux wrote SGR " << v << " the comparison does not read";
                }
                i = end + 1;
                continue;
            }
            const auto lead = static_cast<unsigned char>(line[i]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            const std::string character = line.substr(i, length);
            UChar32 cp = 0;
            int32_t at = 0;
            U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), at, int32_t(character.size()), cp);
            i += length;
            // A combining character belongs to the cell before it.
            const int8_t type = u_charType(cp);
            if (!cells.empty() && (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || (cp >= 0xFE00 && cp <= 0xFE0F))) {
                cells.back().text += character;
                continue;
            }
            Shown cell = pen;
            cell.text = character;
            cells.push_back(cell);
        }
        lines.push_back(describe(cells));
    }
    return lines;
}

// The same bytes in a pane of a private tmux server, read back with its scrollback.
class TmuxReplay {
public:
    TmuxReplay() : dir_("vorn-tmux") {}
    ~TmuxReplay() { tmux({"kill-server"}); }

    std::optional<std::string> capture(const std::string& file, int columns, int rows) {
        // The pane's terminal passes the bytes on untouched (raw), answers to the program's queries
        // are not echoed, and the title set after the last byte says tmux has read them all. The
        // pane's program then waits for the server's end: tmux drops what a program that has
        // already exited wrote last.
        std::ofstream(dir_ / "tmux.conf") << "set -g history-limit 10000\n";
        const std::string command = "stty raw -echo; cat '" + file + "'; printf '\\033]2;vorn-fed\\007'; exec cat >/dev/null";
        if (tmux({"-f", dir_ / "tmux.conf", "new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
                  std::to_string(rows), command})
                .code != 0)
            return std::nullopt;
        const bool fed = test::eventually([&] { return tmux({"display-message", "-p", "-t", "t", "#{pane_title}"}).out == "vorn-fed\n"; },
                                          20.0);
        if (!fed) return std::nullopt;
        return tmux({"capture-pane", "-p", "-e", "-S", "-", "-E", "-", "-t", "t"}).out;
    }

private:
    test::ProgramResult tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"-S", dir_ / "socket"});
        return test::run_program("/usr/bin/tmux", args, {});
    }
    test::TempDir dir_;
};

TEST(TerminalTmuxDifferential, RecordedProgramsShowWhatTmuxShows) {
    struct Recording {
        const char* file;
        int columns, rows;
        const char* shown;  // a line the screen must show, so that two empty screens do not pass
    };
    const Recording recordings[] = {
        {"vim.out", 80, 24, "{fg=default bg=default}30"},  // the page is gone, the shell's lines are back
        {"less.out", 80, 24, "{fg=default bg=default}30"},
        {"man.out", 80, 24, ""},
        {"htop.out", 80, 24, ""},
        {"seq.out", 80, 24, "{fg=default bg=default}5000"},
        {"colours.out", 80, 24,
         "{fg=idx:208 bg=default bold}bold{bg=default} {fg=idx:208 bg=default bold}orange{bg=default} {fg=idx:208 bg=default}normal"
         "{bg=default} {fg=idx:208 bg=default}orange{bg=default} {fg=idx:208 bg=default dim}dim{bg=default} "
         "{fg=idx:208 bg=default dim}orange"},
    };
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.file);
        const std::string path = std::string(VORN_FIXTURES_DIR) + "/terminal/" + r.file;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::stringstream bytes;
        bytes << in.rdbuf();

        TmuxReplay tmux;
        auto capture = tmux.capture(path, r.columns, r.rows);
        ASSERT_TRUE(capture) << "tmux did not take the recording";
        const std::vector<std::string> theirs = captureLines(*capture);
        const std::vector<std::string> ours = emulatorLines(bytes.str(), r.columns, r.rows);
        ASSERT_GE(theirs.size(), size_t(r.rows));
        EXPECT_EQ(ours.size(), theirs.size()) << "scrollback lines: " << ours.size() - size_t(r.rows) << " here, "
                                              << theirs.size() - size_t(r.rows) << " in tmux";
        for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
            EXPECT_EQ(ours[ours.size() - 1 - i], theirs[theirs.size() - 1 - i]) << "line " << i + 1 << " from the bottom";
        if (*r.shown) {
            EXPECT_NE(std::find(ours.end() - r.rows, ours.end(), std::string(r.shown)), ours.end()) << r.shown;
        }
    }
}

}  // namespace
}  // namespace vorn
