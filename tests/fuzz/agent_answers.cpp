// Arbitrary text through every reader of outside answers in the agent area: the session ledger file,
// the holder's recovery answers, remote request lines and whois answers, the keychain-tool recogniser
// and the screen recognisers. None may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VornCore/agents/HolderRecovery.h"
#include "VornCore/agents/RemoteViewer.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/agents/SessionLedgerFile.h"
#include "VornCore/agents/SorletRefusal.h"
#include "VornCore/agents/TermSignals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reading = vorn::SessionLedgerFile::decode(text);
    vorn::SessionLedgerFile::decode(vorn::SessionLedgerFile::encode(reading.ledger));
    vorn::HolderRecovery::rows(text);
    vorn::HolderRecovery::outcome(size ? data[0] : 0, text);
    vorn::HolderRecovery::folderLabel(text);
    vorn::RemoteViewer::request(text);
    vorn::RemoteViewer::peer(text);
    vorn::SorletRefusal::last(text, 40);
    vorn::ScreenPicker::parse(text);
    vorn::ScreenPicker::tail(text, 10);
    vorn::SessionControls::mode(text);
    vorn::SessionControls::spinner(text);
    vorn::SessionControls::permission(text);
    vorn::SessionControls::restoreModel(text, std::nullopt);
    vorn::TermSignals signals;
    signals.scan(text);
    return 0;
}
