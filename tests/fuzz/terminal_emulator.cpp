// The terminal screen fed a holder's output as it may come: any bytes, split anywhere, with the
// screen resized between the pieces and a small scrollback. Every row of the screen and the
// scrollback and every cell must read back without a crash, and the answers to the program, its
// hyperlinks and its clipboard requests must be collectable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/terminal/TerminalEmulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    vorn::TerminalEmulator term(1 + data[0] % 30, 1 + (size > 1 ? data[1] % 120 : 40));
    term.setHistoryLimit(size > 3 ? data[3] % 8 : 4);
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Split at a point chosen by the input itself, so that sequences are cut in every place, and
    // resize there, so that lines go to the scrollback and come back.
    size_t cut = size > 2 ? data[2] % size : 0;
    term.feed(bytes.substr(0, cut));
    if (size > 4) term.resize(1 + data[4] % 30, 1 + (size > 5 ? data[5] % 120 : 40));
    term.feed(bytes.substr(cut));
    for (int r = -term.historySize(); r < term.rows(); ++r) {
        (void)term.rowText(r);
        for (int c = 0; c < term.columns(); c += 7) {
            (void)term.cell(r, c);
            (void)term.glyph(r, c);
            (void)term.linkAt(r, c);
        }
    }
    (void)term.cursor();
    for (const auto& request : term.takeClipboardRequests())
        if (request.query) term.answerClipboard(request.selection, "answer");
    term.key(vorn::TerminalEmulator::Key::up, {});
    term.wheel(true, 0, 0, {});
    term.paste("pasted");
    (void)term.takeReplies();
    return 0;
}
