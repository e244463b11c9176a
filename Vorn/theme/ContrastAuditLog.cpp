/*
 * Sends each contrast finding of a palette to the log, as a warning or as information.
 */
#include "Vorn/theme/ContrastAuditLog.h"

#include "Vorn/base/Log.h"

namespace vorn::ContrastAudit {

void logFindings(const Palette& palette) {
    for (const auto& line : findingLines(palette)) {
        if (line.warning) Log::warn(line.text);
        else Log::info(line.text);
    }
}

}  // namespace vorn::ContrastAudit
