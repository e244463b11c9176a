// A change to what one layer draws (a readout's text, a block's colour) repaints only that part of
// its own X window, and the screen then shows exactly what drawing the whole window shows, shadows of
// its neighbours included; a change to the tree (a layer moved) still repaints the window whole. A
// colour fade repaints, frame after frame, only what the fading layer draws. What changes to one
// colour goes to the server as fills, and what the server holds is the window's picture to the pixel.
#include "Platform/core/Clock.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/x11/X11WindowServer.h"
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
    uint64_t pixelsFilled() {
        return *loop_.postAndWait(std::function<uint64_t()>([&] { return link_->paintCounts()[number_].filled; }), 60, 60);
    }
    // How many pixels of the window's pixmap, read back from the server, differ from its picture.
    uint64_t pixmapPixelsDiffering() {
        return *loop_.postAndWait(
            std::function<uint64_t()>([&] { return link_->pixmapPixelsDiffering().at(number_); }), 60, 60);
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

    // A board of six blocks that cast soft shadows on one another and a text readout with a shadow,
    // with what `more` adds on top, shown and drawn whole.
    bool showBoard(const std::function<void(Layer&)>& more = [](Layer&) {}) {
        const double height = desk_->displays().at(0).frame.height();
        auto board = std::make_shared<Board>(CGRect(0, 0, kFrame.width(), kFrame.height()));
        number_ = *loop_.postAndWait(std::function<uint32_t()>([&] {
            link_ = X11WindowServer::attach(desk_, loop_);
            window_ = std::make_unique<Window>(appKitRectFromDesk(kFrame, height), WindowStyle::borderless);
            window_->backgroundColor = Color::rgb(0.1, 0.1, 0.15);
            window_->setContentView(board);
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
            plain_ = TextLayer::make();
            plain_->setFrame(kPlain);
            plain_->fontSize = 18;
            plain_->string = "MEM 41%";
            board->layer()->addSublayer(plain_);
            more(*board->layer());
            window_->orderFront();
            return window_->windowNumber();
        }), 60, 60);
        return within(20, [&] {
            onLoop([] {});
            return viewable(number_) && differingPixels() == 0;
        });
    }

    static constexpr CGRect kFrame{100, 100, 600, 300};
    std::shared_ptr<X11WindowServer> link_;
    std::unique_ptr<Window> window_;
    uint32_t number_ = 0;
    std::shared_ptr<TextLayer> readout_;
    // A readout with no shadow, away from every shadow on the board.
    static constexpr CGRect kPlain{300, 200, 150, 30};
    std::shared_ptr<TextLayer> plain_;
    std::vector<std::shared_ptr<Layer>> blocks_;
};

TEST_F(X11Damage, AReadoutRepaintsItsOwnRectangleAndTheScreenMatchesAWholeRepaint) {
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->backingScale(), 1);
    ASSERT_TRUE(showBoard()) << "the window was not drawn";
    const uint64_t whole = uint64_t(kFrame.width() * kFrame.height());

    struct Case {
        const char* what;
        std::function<void()> change;
        bool partial;
        uint64_t most = 0;  // when set: the most pixels it may draw
    };
    // Its rectangle and a pixel around it: no ring for shadows that reach elsewhere in the window.
    const uint64_t plainAlone = uint64_t((kPlain.width() + 4) * (kPlain.height() + 4));
    const std::vector<Case> cases{
        {"a readout's new text", [&] { readout_->string = "CPU 97%"; }, true},
        {"a new text of a readout away from every shadow", [&] { plain_->string = "MEM 42%"; }, true, plainAlone},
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
            if (c.most) {
                EXPECT_LE(painted, c.most) << c.what << ": only the readout is drawn";
            }
        } else {
            EXPECT_EQ(painted, whole) << c.what << ": the whole window is drawn";
        }
        EXPECT_EQ(differingPixels(), 0) << c.what << ": the screen shows what a whole repaint draws";
    }

    // A text set again to what it shows, or a readout placed again where it stands (as a clock is on
    // every tick), marks nothing.
    for (const auto& again : std::vector<std::function<void()>>{[&] { readout_->string = "CPU 3%"; },
                                                               [&] { readout_->setFrame(readout_->frame()); }}) {
        const uint64_t before = pixelsPainted();
        onLoop(again);
        EXPECT_EQ(pixelsPainted(), before);
    }
}

// The rails' accent step: the fill of a rail of segments along two edges of a window fades over 1.4 s,
// one segment beside a block whose shadow falls on it. The media clock is stopped and moved by hand,
// so that every frame can be checked against the whole window drawn at that same moment: each frame,
// the one in which the fade begins too, draws only around the segments, and the screen shows what a
// whole repaint shows; after the fade ends nothing more is drawn. The frames within the fade are
// blends of the pictures at its ends, drawn once, in the frame in which it begins; a change under a segment in the middle of it (a
// marker over one, of the very rectangle the segment marks) is drawn afresh and shows, and the ends
// are drawn again with it.
TEST_F(X11Damage, AFadeRepaintsOnlyItsSegmentsAndEveryFrameMatchesAWholeRepaint) {
    auto clock = std::make_shared<ManualClock>();
    RunLoop media(clock);
    RunLoop::setMain(&media);
    std::shared_ptr<void> restore(nullptr, [](void*) { RunLoop::setMain(nullptr); });
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->backingScale(), 1);
    std::shared_ptr<ShapeLayer> rail;
    std::shared_ptr<Layer> marker;
    ASSERT_TRUE(showBoard([&](Layer& board) {
        rail = ShapeLayer::make();
        rail->setFrame(CGRect(0, 0, kFrame.width(), kFrame.height()));
        Path segments;
        for (int i = 0; i < 5; ++i) segments.addRect(CGRect(8 + 118 * i, 4, 110, 6));
        segments.addRect(CGRect(kFrame.width() - 10, 120, 6, 80));  // under the last block's shadow
        rail->path = segments;
        rail->strokeColor.reset();
        rail->fillColor = Color::rgb(0.9, 0.3, 0.2);
        board.addSublayer(rail);
        blocks_.back()->setFrame(CGRect(kFrame.width() - 60, 130, 40, 40));
        marker = Layer::make();
        marker->setFrame(CGRect(8 + 118 * 2, 4, 110, 6));
        marker->backgroundColor = Color::rgb(0.1, 0.9, 0.1).withAlpha(0.5);
        board.addSublayer(marker);
    })) << "the window was not drawn";
    const uint64_t whole = uint64_t(kFrame.width() * kFrame.height());

    // Counted in the same turn of the loop as the frame, so that no frame of the presenter comes between.
    using Counts = X11WindowServer::PaintCount;
    Counts last;
    const Counts begun = *loop_.postAndWait(std::function<Counts()>([&] {
        const Counts before = link_->paintCounts()[number_];
        auto fade = BasicAnimation::make("fillColor");
        fade->fromValue = *rail->fillColor;
        fade->toValue = Color::rgb(0.2, 0.5, 1.0);
        fade->duration = 1.4;
        fade->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
        rail->addAnimation(fade, "cycle");
        rail->fillColor = Color::rgb(0.2, 0.5, 1.0);
        link_->presentDirty();
        last = link_->paintCounts()[number_];
        Counts frame;
        frame.pixels = last.pixels - before.pixels;
        frame.blended = last.blended - before.blended;
        return frame;
    }), 60, 60);
    // The frame in which the fade begins draws its ends, only around the segments, and blends them.
    EXPECT_GT(begun.blended, 0u) << "the frame in which the fade begins";
    EXPECT_GT(begun.pixels, begun.blended) << "the frame in which the fade begins";
    EXPECT_LT(begun.pixels, 2 * whole / 3) << "the frame in which the fade begins";
    // One frame at `seconds` into the fade, after `change`: the counts of the window's paints before
    // and after it, in the same turn of the loop.
    auto frameAt = [&](double seconds, const std::function<void()>& change = [] {}) {
        return *loop_.postAndWait(std::function<std::pair<Counts, Counts>()>([&] {
            const Counts before = link_->paintCounts()[number_];
            clock->set(1000.0 + seconds);  // the fade began at the clock's start
            change();
            link_->presentDirty();
            return std::make_pair(before, link_->paintCounts()[number_]);
        }), 60, 60);
    };
    // How each frame is drawn. The presenter may draw frames of its own between two of the test's, at
    // the clock of the last: after a change the ends are drawn again on the first frame of the fade,
    // whichever frame that is (`endsSince`: since the last of the test's).
    enum class Drawn { endsSince, blend, afresh };
    struct Case {
        double seconds;
        Drawn drawn;
        std::function<void()> change = [] {};
    };
    // The last frames: at its end, and the one after it that shows the colour it came to.
    const std::vector<Case> frames{
        {0.3, Drawn::blend},
        {0.5, Drawn::afresh, [&] { LayerChanges::tint(*marker, Color::rgb(0.1, 0.1, 0.9).withAlpha(0.5)); }},
        {0.7, Drawn::endsSince},
        {1.0, Drawn::blend},
        {1.4, Drawn::afresh},
        {1.6, Drawn::afresh},
    };
    for (const Case& c : frames) {
        const auto [before, after] = frameAt(c.seconds, c.change);
        const uint64_t pixels = after.pixels - before.pixels, blended = after.blended - before.blended;
        const double seconds = c.seconds;
        if (seconds < 1.4) {
            EXPECT_GT(pixels, 0u) << seconds << " s";
        }
        switch (c.drawn) {
            case Drawn::endsSince:
                EXPECT_GT(blended, 0u) << seconds << " s: a frame within the fade is a blend of its ends";
                EXPECT_GT(after.pixels - last.pixels, after.blended - last.blended) << seconds << " s: the ends are drawn";
                // Both ends of the parts at most, and the blend.
                EXPECT_LT(pixels, 2 * whole / 3) << seconds << " s: only around the segments is drawn";
                break;
            case Drawn::blend:
                EXPECT_GT(blended, 0u) << seconds << " s: a frame within the fade is a blend of its ends";
                EXPECT_EQ(pixels, blended) << seconds << " s: nothing is drawn afresh";
                break;
            case Drawn::afresh:
                EXPECT_EQ(blended, 0u) << seconds << " s: drawn afresh";
                EXPECT_LT(pixels, whole / 3) << seconds << " s: only around the segments is drawn";
                break;
        }
        EXPECT_EQ(differingPixels(), 0) << seconds << " s: the screen shows what a whole repaint draws";
        EXPECT_EQ(pixmapPixelsDiffering(), 0u) << seconds << " s: the server holds the window's picture";
        last = after;
    }
    const auto [before, after] = frameAt(2.0);
    EXPECT_EQ(after.pixels, before.pixels) << "the fade is over";
}

// Flat changes (a block's and a rail's new colour) beside a text's change, in the window of the plain
// screen and in the 32-bit window a compositing manager asks for: the flat parts go as fills, the rest
// as image data, and the server's pixmap then holds exactly the window's picture (and the plain screen
// what a whole repaint draws). A fill put one pixel off, or with another value, shows here.
TEST_F(X11Damage, FlatChangesGoAsFillsAndTheServerHoldsThePictureExactly) {
    ASSERT_TRUE(startDesk());
    ASSERT_EQ(desk_->backingScale(), 1);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "32-bit windows under a compositing manager" : "the plain screen");
        if (composited) {
            endOwnWindow(link_, window_);
            blocks_.clear();
            // A compositing manager stands where the window server looks for one: the selection's owner.
            const xcb_window_t manager = xcb_generate_id(own_);
            xcb_create_window(own_, XCB_COPY_FROM_PARENT, manager, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            auto* atom = xcb_intern_atom_reply(own_, xcb_intern_atom(own_, 0, 13, "_NET_WM_CM_S0"), nullptr);
            ASSERT_NE(atom, nullptr);
            xcb_set_selection_owner(own_, manager, atom->atom, XCB_CURRENT_TIME);
            std::free(atom);
            std::free(xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr));
        }
        std::shared_ptr<ShapeLayer> rail;
        const bool shown = showBoard([&](Layer& board) {
            rail = ShapeLayer::make();
            rail->setFrame(CGRect(0, 0, kFrame.width(), kFrame.height()));
            Path segments;
            for (int i = 0; i < 5; ++i) segments.addRect(CGRect(8 + 118 * i, 4, 110, 6));
            segments.addRect(CGRect(kFrame.width() - 10, 120, 6, 80));
            rail->path = segments;
            rail->strokeColor.reset();
            rail->fillColor = Color::rgb(0.9, 0.3, 0.2);
            board.addSublayer(rail);
        });
        if (composited) {
            ASSERT_TRUE(*loop_.postAndWait(std::function<bool()>([&] { return link_->composited(); }), 60, 60));
            ASSERT_TRUE(within(20, [&] {
                onLoop([] {});
                return viewable(number_) && pixmapPixelsDiffering() == 0;
            })) << "the window was not drawn";
        } else {
            ASSERT_TRUE(shown) << "the window was not drawn";
        }

        struct Case {
            const char* what;
            std::function<void()> change;
            bool fills;  // whether some of it goes as fills
        };
        const std::vector<Case> cases{
            {"a rail's new colour",
             [&] {
                 rail->fillColor = Color::rgb(0.2, 0.5, 1.0);
                 LayerChanges::noteContents(*rail);
             },
             true},
            {"a block's new colour beside a readout's new text",
             [&] {
                 blocks_[1]->backgroundColor = Color::rgb(0.95, 0.85, 0.1);
                 LayerChanges::noteContents(*blocks_[1]);
                 plain_->string = "MEM 97%";
             },
             true},
            {"a half-transparent rail over the board",
             [&] {
                 rail->fillColor = Color::rgb(0.1, 0.9, 0.4, 0.5);
                 LayerChanges::noteContents(*rail);
             },
             true},
            {"a readout's new text alone", [&] { readout_->string = "CPU 64%"; }, false},
        };
        for (const auto& c : cases) {
            const uint64_t before = pixelsFilled();
            onLoop(c.change);
            if (c.fills) {
                EXPECT_GT(pixelsFilled(), before) << c.what;
            }
            EXPECT_EQ(pixmapPixelsDiffering(), 0u) << c.what << ": the server holds the picture";
            if (!composited) {
                EXPECT_EQ(differingPixels(), 0) << c.what << ": the screen shows what a whole repaint draws";
            }
        }
    }
}

}  // namespace
}  // namespace vorn::test
