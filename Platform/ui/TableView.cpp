#include "Platform/ui/TableView.h"

#include <cmath>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Event.h"

namespace vorn {

TableView::TableView(CGRect frame) : View(frame) {}

void TableView::reloadData() {
    for (auto& cell : cells_) {
        cell->removeFromSuperview();
        spare_.emplace(cell->identifier, cell);
    }
    cells_.clear();
    const int n = dataSource ? std::max(0, dataSource->numberOfRows(*this)) : 0;
    for (int row = 0; row < n; ++row) {
        auto cell = dataSource->viewFor(*this, row);
        if (!cell) cell = std::make_shared<View>();
        cells_.push_back(cell);
        addSubview(cell);
    }
    spare_.clear();
    if (selected_ >= n) selected_ = -1;
    if (clicked_ >= n) clicked_ = -1;
    place();
}

void TableView::place() {
    const double width = frame().width();
    setFrameSize(CGSize{width, rowHeight * double(cells_.size())});
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame(rectOfRow(int(i)));
    setNeedsDisplay();
}

void TableView::resizeSubviews(CGSize) {
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i]->setFrame(rectOfRow(int(i)));
}

void TableView::selectRow(int row) {
    if (row < -1 || row >= numberOfRows()) row = -1;
    if (row == selected_) return;
    selected_ = row;
    setNeedsDisplay();
    if (selectionDidChange) selectionDidChange();
}

int TableView::rowAt(CGPoint p) const {
    if (p.x < 0 || p.x > frame().width() || p.y < 0 || !(rowHeight > 0)) return -1;
    const int row = int(std::floor(p.y / rowHeight));
    return row < numberOfRows() ? row : -1;
}

CGRect TableView::rectOfRow(int row) const { return CGRect(0, rowHeight * row, frame().width(), rowHeight); }

View* TableView::viewAtRow(int row) const {
    return row >= 0 && row < numberOfRows() ? cells_[size_t(row)].get() : nullptr;
}

std::shared_ptr<View> TableView::makeView(const std::string& identifier) {
    auto it = spare_.find(identifier);
    if (it == spare_.end()) return nullptr;
    auto view = it->second;
    spare_.erase(it);
    return view;
}

void TableView::mouseDown(const Event& e) {
    clicked_ = rowAt(convertFromWindow(e.locationInWindow));
    selectRow(clicked_);
    if (e.clickCount == 2 && clicked_ >= 0 && doubleAction) doubleAction();
}

std::shared_ptr<Menu> TableView::menuForEvent(const Event& e) {
    clicked_ = rowAt(convertFromWindow(e.locationInWindow));
    return menu();
}

void TableView::draw(GraphicsContext& ctx, const CGRect&) {
    if (selected_ < 0 || !selectionColor) return;
    ctx.setFillColor(*selectionColor);
    ctx.fill(rectOfRow(selected_));
}

}  // namespace vorn
