#pragma once
// Reference images of the chrome in every built-in palette: for each, a terminal tile frame, a
// document title strip and the skin kit, written as PNG files into one folder, so that a change to
// the skins or the palettes can be compared picture by picture. Main thread only.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/theme/DOVARConsoleView.h"

namespace vorn::SkinGolden {

// Renders "<dir>/<palette>--frame.png", "--strip.png" and "--kit.png" for the nine VORN palettes and
// the DASH palette, then switches back to the palette that was current. Answers
// {"dir", "files": the number of files written, "palettes": the VORN palettes' names,
//  "unwritten": the paths that could not be written}.
nlohmann::json render(const std::string& dir);

// The skin kit: elbows, rail blocks with legends, pills, a swatch, a gauge ring and a text.
class KitSample : public DOVARConsoleView {
public:
    using DOVARConsoleView::DOVARConsoleView;
    // Rebuilds the kit's layers in the current skin and palette.
    void build();
};

}  // namespace vorn::SkinGolden
