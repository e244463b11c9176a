#pragma once
// The script the engine runs before a page's own scripts in each of its documents, and what the host
// asks of it later. It offers window.webkit.messageHandlers.<name>.postMessage on top of the engine's
// binding (which it then takes out of the page's reach, so that what it reports on its own cannot be
// forged by the page), and reports: an element entering or leaving full screen and the title (main
// frame only), the text a copy or cut in the page put on the engine's clipboard (trusted clipboard
// events only: the page's own text when it gave one, else the selection), and the cursor the page
// shows under the pointer (its CSS cursor; for "auto", a link's hand, an editable field's or a
// text's I-beam, else the arrow).
#include <string>

namespace vorn::PageShim {

std::string source(const std::string& binding);

// Puts `text` on the engine's clipboard, unseen by the page's own clipboard listeners and not
// reported back as a copy; its value is true when it did.
std::string writeClipboard(const std::string& text);

}  // namespace vorn::PageShim
