#pragma once
// Writes the contrast findings of a palette to the application log.
#include "VornCore/theme/ContrastAudit.h"

namespace vorn::ContrastAudit {

// One or two lines beginning "contrast: " and the palette's name; findings under the floor as a warning.
void logFindings(const Palette& palette);

}  // namespace vorn::ContrastAudit
