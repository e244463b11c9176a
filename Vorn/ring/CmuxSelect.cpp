// Selecting a workspace of the cmux multiplexer through its command-line program.
#include "Vorn/ring/DeskNavigation.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// Enough of a refusal to explain it; a chatty program's output is drained, not kept.
constexpr size_t kCmuxOutputCap = 16 * 1024;
}  // namespace

void DeskNavigation::cmuxSelect(int n) {
    ProcessSpec spec;
    spec.argv = {Environment::value("VORN_CMUX_BIN").value_or(cmuxProgram), "workspace", "select", std::to_string(n)};
    spec.environment = std::map<std::string, std::string>{{"CMUX_QUIET", "1"}, {"HOME", Paths::home()}};
    spec.timeoutSeconds = cmuxTimeout;
    spec.outputLimit = kCmuxOutputCap;
    std::weak_ptr<DeskNavigation> weak = weak_from_this();
    ChildProcess::run(std::move(spec), [weak, n](ProcessResult result) {
        if (!result.launched) {
            Log::warn("find: cmux CLI not runnable: " + result.error);
            return;
        }
        if (result.timedOut) {
            // A hung program was killed: not a refusal of the password, so no hint.
            Log::warn("find: cmux refused workspace select " + std::to_string(n) + ": timed out");
            return;
        }
        if (result.succeeded()) {
            Log::info("find → cmux workspace " + std::to_string(n));
            return;
        }
        std::string message = UnicodeText::isValidUtf8(result.standardError) ? result.standardError : "";
        Log::warn("find: cmux refused workspace select " + std::to_string(n) + ": " +
                  std::string(UnicodeText::trimWhite(message)));
        if (auto self = weak.lock(); self && self->wm.consoleSink)
            self->wm.consoleSink->flashAll("CMUX · SET A SOCKET PASSWORD IN CMUX SETTINGS TO LET VORN SWITCH", 2.2);
    }, wm.loop());
}

}  // namespace vorn
