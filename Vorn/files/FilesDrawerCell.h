#pragma once
// A row of the files drawer's outline: a tree row ("cell") holds the entry's name in one label; a
// match row ("match") holds the name over its folder. The name label is the row's text field, which
// a rename in place edits.
#include <memory>

#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"

namespace vorn {

class FilesDrawerCell : public View {
public:
    static std::shared_ptr<FilesDrawerCell> tree(TextFieldDelegate* delegate);
    static std::shared_ptr<FilesDrawerCell> match(TextFieldDelegate* delegate);

    std::shared_ptr<TextField> textField;
    std::shared_ptr<TextField> folderField;  // match rows only

    bool isFlipped() const override { return true; }
    void resizeSubviews(CGSize) override { place(); }

private:
    void place();
};

}  // namespace vorn
