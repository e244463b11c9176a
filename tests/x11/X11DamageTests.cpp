// A change to what one layer draws (a readout's text, a block's colour) repaints only that part of
// its own X window, and the screen then shows exactly what drawing the whole window shows, shadows of
// its neighbours included; a change to the tree (a layer moved) still repaints the window whole.
#include "Platform/desk/CGGeometry.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/X11WindowServer.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

class Board : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

class X11Damage : public X11DeskTest {
protected:
    void TearDown() override {
        endOwnWindow(link_, window_);
        X11DeskTest::TearDown();
    }
    // Runs `work` on the desk's loop, then repaints what it marked.
    template <class F>
    void onLoop(F work) {
        ASSERT_TRUE(loop_.postAndWait([&] {
            work();
            link_->presentDirty();
        }, 60, 60));
    }
    uint64_t pixelsPainted() {
        return *loop_.postAndWait(std::function<uint64_t()>([&] { return link_->paintCounts()[number_].pixels; }), 60, 60);
    }
    // How many pixels of the window on screen differ from the window drawn whole.
    int differingPixels() {
        return *loop_.postAndWait(std::function<int()>([&] {
            Bitmap whole = window_->render(1);
            Bitmap shot = desk_->capture(kFrame);
            int differ = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x) {
                    Color a = whole.pixel(x, y), b = shot.pixel(x, y);
                    if (std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 2.5 / 255) ++differ;
                }
            return differ;
        }), 60, 60);
    }

    static constexpr CGRect kFrame{100, 100, 600, 300};
    std::shared_ptr<X11WindowServer> link_;
    std::unique_ptr<Window> window_;
    uint32_t number_ = 0;
    std::shared_ptr<TextLayer> readout_;
    std::vector<std::shared_ptr<Layer>> blocks_;
};

TEST_F(X11Damage, AReadoutRepaintsItsOwnRectangleAndTheScreenMatchesAWholeRepaint) {
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->backingScale(), 1);
    const double height = desk_->displays().at(0).frame.height();
    auto board = std::make_shared<Board>(CGRect(0, 0, kFrame.width(), kFrame.height()));
    number_ = *loop_.postAndWait(std::function<uint32_t()>([&] {
        link_ = X11WindowServer::attach(desk_, loop_);
        window_ = std::make_unique<Window>(appKitRectFromDesk(kFrame, height), WindowStyle::borderless);
        window_->backgroundColor = Color::rgb(0.1, 0.1, 0.15);
        window_->setContentView(board);
        // A row of blocks that cast soft shadows on one another, and a text readout with a shadow.
        for (int i = 0; i < 6; ++i) {
            auto block = Layer::make();
            block->setFrame(CGRect(10 + 64 * i, 20, 56, 40));
            block->backgroundColor = Color::rgb(0.2 + 0.1 * i, 0.5, 0.8 - 0.1 * i);
            block->cornerRadius = 6;
            block->shadowOpacity = 0.8;
            block->shadowRadius = 6;
            board->layer()->addSublayer(block);
            blocks_.push_back(block);
        }
        readout_ = TextLayer::make();
        readout_->setFrame(CGRect(20, 100, 200, 40));
        readout_->fontSize = 24;
        readout_->string = "CPU 12%";
        readout_->shadowOpacity = 0.9;
        readout_->shadowRadius = 4;
        board->layer()->addSublayer(readout_);
        window_->orderFront();
        return window_->windowNumber();
    }), 60, 60);
    ASSERT_TRUE(within(20, [&] {
        onLoop([] {});
        return viewable(number_) && differingPixels() == 0;
    })) << "the window was not drawn";
    const uint64_t whole = uint64_t(kFrame.width() * kFrame.height());

    struct Case {
        const char* what;
        std::function<void()> change;
        bool partial;
    };
    const std::vector<Case> cases{
        {"a readout's new text", [&] { readout_->string = "CPU 97%"; }, true},
        {"a block's new colour between two shadows",
         [&] {
             blocks_[2]->backgroundColor = Color::rgb(1, 0.2, 0.1);
             LayerChanges::noteContents(*blocks_[2]);
         },
         true},
        {"two readouts at once", [&] {
             readout_->string = "CPU 3%";
             blocks_[5]->backgroundColor = Color::rgb(0.9, 0.9, 0.2);
             LayerChanges::noteContents(*blocks_[5]);
         }, true},
        {"a block moved", [&] { blocks_[0]->setFrame(CGRect(12, 150, 56, 40)); }, false},
    };
    for (const auto& c : cases) {
        const uint64_t before = pixelsPainted();
        onLoop(c.change);
        const uint64_t painted = pixelsPainted() - before;
        if (c.partial) {
            EXPECT_GT(painted, 0u) << c.what;
            EXPECT_LT(painted, whole / 2) << c.what << ": only the changed part is drawn";
        } else {
            EXPECT_EQ(painted, whole) << c.what << ": the whole window is drawn";
        }
        EXPECT_EQ(differingPixels(), 0) << c.what << ": the screen shows what a whole repaint draws";
    }

    // A text set again to what it shows marks nothing.
    const uint64_t before = pixelsPainted();
    onLoop([&] { readout_->string = "CPU 3%"; });
    EXPECT_EQ(pixelsPainted(), before);
}

}  // namespace
}  // namespace vorn::test
