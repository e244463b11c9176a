#pragma once
// The pieces of the ask panel's thread: a wrapping label, a numbered pill button, a row of views, and
// a bubble that stacks them with its insets; each knows its fitting size, so the thread grows with
// what it holds. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Font.h"
#include "Platform/ui/View.h"

namespace vorn {

// A label that wraps at `maxWidth` and is as large as its text.
class AskLabel : public View {
public:
    AskLabel(std::string text, Font font, Color color, double maxWidth);
    const std::string& text() const { return text_; }
    CGSize fitting() const { return size_; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

private:
    std::string text_;
    Font font_;
    Color color_;
    double maxWidth_;
    CGSize size_;
};

// A pill-shaped button of the panel: filled (the palette's primary) or outlined.
class AskPillButton : public View {
public:
    AskPillButton(std::string title, bool filled, std::function<void()> action);
    const std::string& title() const { return title_; }
    bool filled() const { return filled_; }
    CGSize fitting() const;
    void fire();
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    void mouseDown(const Event& e) override;
    void mouseUp(const Event& e) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }

private:
    std::string title_;
    bool filled_;
    std::function<void()> act_;
};

// Views side by side (horizontal) or stacked (vertical), first at the left or the top.
class AskRow : public View {
public:
    AskRow(bool vertical, double spacing, bool alignTop = true) : vertical_(vertical), spacing_(spacing), alignTop_(alignTop) {}
    void add(std::shared_ptr<View> view);
    const std::vector<std::shared_ptr<View>>& items() const { return items_; }
    void clear();
    CGSize fitting() const;
    void arrange();

private:
    bool vertical_;
    double spacing_;
    bool alignTop_;
    std::vector<std::shared_ptr<View>> items_;
};

// The fitting size of any view of the thread.
CGSize fittingSize(const View& view);

// A chat bubble: a vertical row with insets (top 8, left 12, bottom 10, right 14), rounded 14, white
// at 0.10 for the user's own question and 0.04 for a reply.
class AskBubble : public View {
public:
    explicit AskBubble(bool mine);
    void add(std::shared_ptr<View> view);
    void clear();
    const std::vector<std::shared_ptr<View>>& items() const { return column_->items(); }
    CGSize fitting() const;
    void arrange();

private:
    std::shared_ptr<AskRow> column_;
};

}  // namespace vorn
