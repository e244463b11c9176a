// Operating-system commands read before libvterm: OSC 8 hyperlinks and OSC 52 clipboard requests.
// Every other OSC goes on to libvterm unchanged.
#include <vterm.h>

#include <algorithm>
#include <array>

#include "Platform/terminal/TerminalEmulator.h"
#include "Platform/terminal/TerminalEngine.h"

namespace vorn {

namespace {

// Hyperlinks remembered at most; the oldest go first.
constexpr size_t kMaxLinks = 512;
// In bytes. Text printed under a longer target stays on the screen but gets no link.
constexpr size_t kMaxUri = 2048;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 with optional padding; none for any other character.
std::optional<std::string> decodeBase64(std::string_view text) {
    // Maps a byte to its six-bit value, 'A' to 0 and '/' to 63. The -1 left everywhere else makes
    // a line break, a space or an '=' in the middle fail the whole text.
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    for (size_t i = 0; i < end; ++i) {
        int v = value[static_cast<unsigned char>(text[i])];
        if (v < 0) return std::nullopt;
        // Older bits are shifted out at the top of the 32-bit word, which does no harm: fewer than
        // 8 unread bits are carried from one character to the next.
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        // For "TWE=", T (19) and W (22) give 12 bits, of which the top 8 are 77, 'M', and 4
        // remain. E (4) makes 10, giving 97, 'a'; the last 2 bits are dropped.
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size, not i < size - 2, because the unsigned subtraction would wrap for
    // fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts through uint8_t stop a byte above 0x7F from being sign-extended over its
        // neighbours where char is signed.
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(n >> s) & 63]);
    }
    // One or two bytes are left. One gives two characters and "==", so "M" becomes "TQ=="; two
    // give three characters and a single "=".
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

}  // namespace

void TerminalEmulator::finishOsc(std::string& out) {
    inOsc_ = false;
    std::string payload;
    // The swap empties osc_ on every path out, so the next command starts with no leftovers.
    payload.swap(osc_);
    if (oscOverflow_) return;  // cut short: nothing of it can be trusted
    const size_t semi = payload.find(';');
    const std::string_view code = std::string_view(payload).substr(0, semi);
    const std::string_view rest = semi == std::string::npos ? std::string_view() : std::string_view(payload).substr(semi + 1);
    if (code == "8") {
        // "8;params;uri": an empty uri closes the open link.
        if (!out.empty()) {
            // closeLink() and cursor() below read libvterm's position, which is behind by whatever
            // text still waits in `out`. Clearing it afterwards keeps that text from being written
            // twice.
            vterm_input_write(engine_->vt, out.data(), out.size());
            out.clear();
        }
        // The old link ends before the new one is checked, so a malformed or refused target still
        // closes what was open.
        closeLink();
        const size_t paramsEnd = rest.find(';');
        if (paramsEnd == std::string_view::npos) return;
        // The split is at the first ';' after the parameters, so a target may hold further
        // semicolons.
        const std::string_view uri = rest.substr(paramsEnd + 1);
        if (uri.empty() || uri.size() > kMaxUri) return;
        if (std::any_of(uri.begin(), uri.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return;
        const CursorState at = cursor();
        openLink_ = std::string(uri);
        linkRow_ = at.row;
        linkColumn_ = at.column;
    } else if (code == "52") {
        const size_t dataAt = rest.find(';');
        if (dataAt == std::string_view::npos) return;
        ClipboardRequest request;
        request.selection = std::string(rest.substr(0, dataAt));
        if (request.selection.empty()) request.selection = "c";
        const std::string_view data = rest.substr(dataAt + 1);
        if (data == "?") {
            request.query = true;
        } else {
            auto decoded = decodeBase64(data);
            // Data that is not Base64 makes no request at all, while empty data makes a write of
            // zero bytes.
            if (!decoded) return;
            request.data = std::move(*decoded);
        }
        clipboard_.push_back(std::move(request));
    } else {
        // The payload came without its introducer and terminator, so both are put back. The end is
        // BEL whichever terminator the program used.
        out += "\x1b]";
        out += payload;
        out += "\x07";
    }
}

// Turns the stretch between the opening position and the cursor into one span per row. In 80
// columns, a link from row 3, column 70 to row 5, column 10 gives [70, 80), [0, 80) and [0, 10).
// If the cursor stands above the start, nothing is recorded.
void TerminalEmulator::closeLink() {
    if (!openLink_) return;
    const CursorState at = cursor();
    auto add = [&](int row, int start, int end) {
        start = std::clamp(start, 0, columns_);
        end = std::clamp(end, 0, columns_);
        // A row may be negative, as the link's first lines can reach the scrollback before it
        // closes. Empty spans are left out.
        if (row < -historySize() || row >= rows_ || start >= end) return;
        links_.push_back(LinkSpan{row, start, end, *openLink_, spanText(row, start, end)});
    };
    if (at.row == linkRow_) {
        add(linkRow_, linkColumn_, at.column);
    } else if (at.row > linkRow_) {
        add(linkRow_, linkColumn_, columns_);
        for (int r = linkRow_ + 1; r < at.row; ++r) add(r, 0, columns_);
        add(at.row, 0, at.column);
    }
    // One link can add many spans, so the excess may be more than one; the oldest stand at the
    // front.
    if (links_.size() > kMaxLinks) links_.erase(links_.begin(), links_.begin() + long(links_.size() - kMaxLinks));
    openLink_.reset();
}

void TerminalEmulator::shiftLinks(int up) {
    for (auto& link : links_) link.row -= up;
    // Spans of lines the scrollback no longer keeps go with them.
    const int oldest = -historySize();
    links_.erase(std::remove_if(links_.begin(), links_.end(), [&](const LinkSpan& l) { return l.row < oldest; }),
                 links_.end());
    // The open link's start has to move with the rows, or closeLink() would measure from the wrong
    // line.
    if (openLink_) linkRow_ -= up;
}

std::string TerminalEmulator::spanText(int row, int start, int end) const {
    std::string text;
    for (int c = start; c < end; ++c) {
        Glyph g = glyph(row, c);
        // An empty cell counts as a space and the right half of a wide character as nothing, so
        // the text has no gap inside a wide character.
        text += g.text.empty() && g.width != 0 ? " " : g.text;
    }
    return text;
}

std::optional<std::string> TerminalEmulator::linkAt(int row, int column) const {
    // Searched from the newest span back, so where links overlap the last one printed decides,
    // even when its text has changed and the answer is none.
    for (auto it = links_.rbegin(); it != links_.rend(); ++it)
        if (it->row == row && column >= it->start && column < it->end) {
            if (spanText(it->row, it->start, it->end) != it->text) return std::nullopt;  // written over since
            return it->uri;
        }
    return std::nullopt;
}

std::vector<TerminalEmulator::ClipboardRequest> TerminalEmulator::takeClipboardRequests() {
    std::vector<ClipboardRequest> out;
    out.swap(clipboard_);
    return out;
}

void TerminalEmulator::answerClipboard(const std::string& selection, std::string_view bytes) {
    // Base64 keeps ESC and BEL out of the payload, so the clipboard's bytes cannot end the
    // sequence early.
    replies_ += "\x1b]52;" + selection + ";" + encodeBase64(bytes) + "\x07";
}

}  // namespace vorn
