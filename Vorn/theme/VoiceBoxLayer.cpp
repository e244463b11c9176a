/*
 * Draws a level meter as columns of small cells that light up with the level. rebuild() lays out
 * plates and cells for a size and keeps the cells in cells_, by column and then by row from the
 * bottom; setLevel() stores the level, and apply() recolours the existing cells. A level set
 * before the first rebuild waits in level_ and shows once the cells exist.
 */
#include "Vorn/theme/VoiceBoxLayer.h"

#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/theme/VoiceBoxLight.h"

namespace vorn {

namespace {
Color rgb(int r, int g, int b) { return Color::rgb255(r, g, b); }
}  // namespace

void VoiceBoxLayer::rebuild(CGSize size, double scale) {
    const double W = size.width, H = size.height;
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(W > 20) || !(H > 20) || size == builtSize_) return;
    builtSize_ = size;
    removeAllSublayers();
    for (auto& column : cells_) column.clear();

    backgroundColor = rgb(5, 4, 5);
    cornerRadius = 3;
    borderWidth = 1;
    borderColor = rgb(21, 18, 20);

    // Margins of 4 and two gaps of 4 take the 16: at W = 76 a column is 20 wide, and the three
    // start at 4, 28 and 52.
    const double cw = (W - 16) / 3;
    const double pitch = cw + 4;
    const double ch = (H - 28) / VoiceBoxLight::kRows;
    for (int c = 0; c < VoiceBoxLight::kColumns; ++c) {
        auto plate = Layer::make();
        plate->setFrame(CGRect(4 + c * pitch - 1.5, 2.5, cw + 3, H - 5));
        plate->backgroundColor = rgb(22, 18, 19);
        plate->cornerRadius = 1.5;
        addSublayer(plate);
        for (int i = 0; i < VoiceBoxLight::kRows; ++i) {
            auto cell = Layer::make();
            // y grows upwards in the box's rows: row 0 is the bottom one.
            double y = 4 + i * (ch + 1) + (i >= 10 ? 2 : 0);
            // Frames count y from the top, so the row is flipped against H; row 0 ends 4 above the
            // lower edge.
            cell->setFrame(CGRect(4 + c * pitch, H - y - ch, cw, ch));
            cell->backgroundColor = toColor(VoiceBoxLight::resting(i));
            cell->cornerRadius = 0;
            cell->contentsScale = scale;
            addSublayer(cell);
            cells_[c].push_back(cell);
        }
    }
    apply();
}

void VoiceBoxLayer::setLevel(double level) {
    level_ = level;
    apply();
}

void VoiceBoxLayer::apply() {
    if (cells_[0].empty()) return;
    Transaction::Scope quiet(true);
    for (int c = 0; c < VoiceBoxLight::kColumns; ++c) {
        for (int j = 0; j < static_cast<int>(cells_[c].size()); ++j) {
            Layer& cell = *cells_[c][j];
            if (auto colour = VoiceBoxLight::lit(c, j, level_)) {
                cell.backgroundColor = toColor(*colour);
                cell.shadowColor = toColor(VoiceBoxLight::glow());
                cell.shadowOpacity = 0.6;
                cell.shadowRadius = 3;
                cell.shadowOffset = CGSize{0, 0};
            } else {
                cell.backgroundColor = toColor(VoiceBoxLight::resting(j));
                cell.shadowOpacity = 0;
            }
        }
    }
}

}  // namespace vorn
