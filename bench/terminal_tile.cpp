// The terminal tile's screen against bare libvterm: the same 64 MiB recording of coloured program
// output (SGR colours, faint suggestions, line feeds and scrolling) fed in 64 KiB pieces, as the tile
// gets it from its holder, through TerminalEmulator (the SGR and OSC filter, faint tracking, the
// replies) and through libvterm alone. Bytes per second of each, and their ratio.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <string>

#include "Platform/terminal/TerminalEmulator.h"
#include "bench/RatioReporter.h"

namespace {

constexpr size_t kRecording = 64u << 20;
constexpr size_t kPiece = 64u << 10;

const std::string& recording() {
    static const std::string bytes = [] {
        std::string out;
        out.reserve(kRecording + 256);
        for (int line = 0; out.size() < kRecording; ++line) {
            out += "\x1b[38;5;" + std::to_string(line % 256) + "m" + std::to_string(line) + " \x1b[1mbuild\x1b[22m ";
            out += "\x1b[38;2;120;200;" + std::to_string(line % 200) + "mpassed\x1b[0m \x1b[2msuggestion text\x1b[0m";
            out += " \xe2\x9d\xaf done\r\n";
        }
        out.resize(kRecording);
        return out;
    }();
    return bytes;
}

void BM_TerminalEmulator(benchmark::State& state) {
    const std::string& bytes = recording();
    for (auto _ : state) {
        vorn::TerminalEmulator term(50, 160);
        for (size_t at = 0; at < bytes.size(); at += kPiece) {
            term.feed(std::string_view(bytes).substr(at, kPiece));
            benchmark::DoNotOptimize(term.takeReplies());
        }
        benchmark::DoNotOptimize(term.rowText(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_BareLibvterm(benchmark::State& state) {
    const std::string& bytes = recording();
    for (auto _ : state) {
        VTerm* vt = vterm_new(50, 160);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        for (size_t at = 0; at < bytes.size(); at += kPiece)
            vterm_input_write(vt, bytes.data() + at, std::min(kPiece, bytes.size() - at));
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        benchmark::DoNotOptimize(cell);
        vterm_free(vt);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(BM_TerminalEmulator)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLibvterm)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("TerminalEmulator / bare libvterm (time for the same 64 MiB)", "BM_TerminalEmulator/iterations:3",
                "BM_BareLibvterm/iterations:3");
    });
}
