#pragma once
// A text-field cell with an 8-point margin on every side; its field editor sits inside the margin.
// The prompt field, the review-note editor and the bridge board's fields use it.
#include "Platform/ui/TextField.h"

namespace vorn {

class PaddedFieldCell : public TextFieldCell {
public:
    CGRect drawingRect(const CGRect& bounds) const override { return TextFieldCell::drawingRect(bounds).insetBy(8, 8); }
    CGRect titleRect(const CGRect& bounds) const override { return drawingRect(bounds); }
    void edit(const CGRect& frame, TextField& field, TextView& editor) override {
        TextFieldCell::edit(drawingRect(frame), field, editor);
    }
};

}  // namespace vorn
