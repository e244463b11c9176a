/*
 * Adds an upper-cased text layer to a view, shortened beforehand to fit its frame.
 */
#include "Vorn/theme/SkinLabel.h"

#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn::SkinLabel {

std::shared_ptr<TextLayer> add(DOVARConsoleView& view, const std::string& text, const CGRect& frame,
                               const TextAttributes& attributes, TextAlignment align, Fit fit) {
    // Measures with the attributes the label is drawn with; other ones would make the fitted text
    // too long or too short for the frame.
    auto measure = [&](const std::string& candidate) { return AttributedString(candidate, attributes).width(); };
    // Upper-casing comes before fitting, since capitals are usually wider.
    std::string upper = UnicodeText::upper(text);
    std::string shown = fit == Fit::ellipsis ? LabelFit::ellipsis(upper, frame.width(), measure)
                                             : LabelFit::trim(upper, frame.width(), measure);
    auto label = TextLayer::make();
    label->contentsScale = view.contentsScale();
    label->setFrame(frame);
    label->alignmentMode = align;
    label->truncationMode = TextTruncation::end;
    label->attributedString = AttributedString(shown, attributes);
    view.layer()->addSublayer(label);
    return label;
}

}  // namespace vorn::SkinLabel
