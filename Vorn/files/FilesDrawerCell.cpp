/*
 * Builds and lays out the drawer's two row shapes, which share one placing routine that tells them
 * apart by whether a folder label exists.
 */
#include "Vorn/files/FilesDrawerCell.h"

#include <algorithm>

namespace vorn {

namespace {

std::shared_ptr<TextField> label(TextFieldDelegate* delegate, TextTruncation cut) {
    auto field = TextField::labelWithString("");
    field->lineBreak = cut;
    field->delegate = delegate;
    return field;
}

}  // namespace

// The delegate goes on the name label, so the end of a rename reaches the drawer.
std::shared_ptr<FilesDrawerCell> FilesDrawerCell::tree(TextFieldDelegate* delegate) {
    auto cell = std::make_shared<FilesDrawerCell>();
    cell->identifier = "cell";
    cell->textField = label(delegate, TextTruncation::end);
    cell->addSubview(cell->textField);
    cell->place();
    return cell;
}

std::shared_ptr<FilesDrawerCell> FilesDrawerCell::match(TextFieldDelegate* delegate) {
    auto cell = std::make_shared<FilesDrawerCell>();
    cell->identifier = "match";
    cell->textField = label(delegate, TextTruncation::end);
    // No delegate, as the folder label is never renamed. Cutting the middle keeps both ends of the
    // path readable.
    cell->folderField = label(nullptr, TextTruncation::middle);
    cell->addSubview(cell->textField);
    cell->addSubview(cell->folderField);
    cell->place();
    return cell;
}

// Widths are clamped at zero for very narrow rows. A tree label is centred: a row 24 high puts it
// at (24 - 16) / 2 = 4.
void FilesDrawerCell::place() {
    const double w = bounds().width(), h = bounds().height();
    if (folderField) {
        textField->setFrame(CGRect(4, 2, std::max(0.0, w - 8), 16));
        folderField->setFrame(CGRect(4, 18, std::max(0.0, w - 8), 14));
        return;
    }
    textField->setFrame(CGRect(2, std::max(0.0, (h - 16) / 2), std::max(0.0, w - 4), 16));
}

}  // namespace vorn
