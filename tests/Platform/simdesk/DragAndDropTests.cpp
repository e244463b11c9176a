/*
 * Covers dropping data on a window's views and decoding the TIFF pictures a pasteboard may carry.
 * The fixture nests recording views with different accepted types; a drop enters through
 * DraggingDestination::drop in window coordinates or through DropDriverCommand::run as a JSON
 * request in desk coordinates. The recording views share one static log, which has to be empty
 * before a drop whose log is compared. The TIFF tests build small pictures in memory, damage some,
 * and compare decoded pixels.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/CGGeometry.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/TiffImage.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/simdesk/DropDriverCommand.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "support/TestSupport.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TinyTIFF.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// A flipped view that takes drops of its registered types and records what it was asked.
class Target : public View, public DraggingDestination {
public:
    Target(std::string name, CGRect frame, std::vector<std::string> types, DragOperation answer = DragOperation::copy)
        : View(frame), answer_(answer) {
        identifier = std::move(name);
        registeredDraggedTypes = std::move(types);
    }
    bool isFlipped() const override { return true; }
    DragOperation draggingEntered(const DraggingInfo& info) override {
        log.push_back("entered " + identifier);
        at = convertFromWindow(info.locationInWindow);
        flags = info.modifierFlags;
        return answer_;
    }
    void draggingExited() override { log.push_back("exited " + identifier); }
    bool performDragOperation(const DraggingInfo& info) override {
        log.push_back("performed " + identifier + " " + info.pasteboard.string().value_or("-"));
        return true;
    }
    // Shared by all targets so that one list shows the order of calls across views; it outlives
    // each test, hence the clearing in SetUp.
    static inline std::vector<std::string> log;
    CGPoint at;
    uint64_t flags = 0;

private:
    DragOperation answer_;
};

class DragAndDropTest : public UiTest {
protected:
    // A 400 × 300 window whose top-left corner is at desk (100, 200). Its content takes files; a
    // panel inside it takes text; a plain label inside the panel takes nothing; a refusing box takes
    // PNG pictures but answers no operation.
    void SetUp() override {
        Target::log.clear();
        window = std::make_unique<Window>(appKitRectFromDesk(CGRect(100, 200, 400, 300), 1080), WindowStyle::titled);
        content = std::make_shared<Target>("content", CGRect(), std::vector<std::string>{PasteboardType::fileURL});
        window->setContentView(content);
        panel = std::make_shared<Target>("panel", CGRect(20, 20, 200, 100), std::vector<std::string>{PasteboardType::string});
        // A plain View is no DraggingDestination, so a drop on it has to be passed up to the panel
        // around it.
        label = std::make_shared<View>(CGRect(10, 10, 50, 20));
        refusing = std::make_shared<Target>("refusing", CGRect(250, 20, 100, 100),
                                            std::vector<std::string>{PasteboardType::png}, DragOperation::none);
        content->addSubview(panel);
        panel->addSubview(label);
        content->addSubview(refusing);
        window->orderFront();
    }
    // Window coordinates (y up) of a point of the flipped content view.
    CGPoint inWindow(double x, double y) const { return CGPoint{x, 300 - y}; }

    std::unique_ptr<Window> window;
    std::shared_ptr<Target> content, panel, refusing;
    std::shared_ptr<View> label;
};

TEST_F(DragAndDropTest, ADropGoesToTheDeepestViewThatTakesOneOfTheDraggedTypes) {
    Pasteboard text("t"), files("f"), picture("p"), both("b");
    text.setString("hello");
    files.setFileURLs({"/tmp/a.png"});
    picture.setData("png bytes", PasteboardType::png);
    both.setFileURLs({"/tmp/a.png"});
    both.setString("caption");
    struct Case {
        const char* what;
        const Pasteboard& board;
        CGPoint at;  // content coordinates
        bool hidePanel;
        std::vector<std::string> log;
        bool performed;
    };
    // The label covers content 30 to 80 across and 30 to 50 down, since its origin adds to the
    // panel's, so (35, 35) hits content, panel and label at once. (300, 200) lies outside the
    // panel and the refusing box, and (260, 30) inside the refusing box.
    const std::vector<Case> cases = {
        {"text on the label inside the panel", text, {35, 35}, false, {"entered panel", "performed panel hello"}, true},
        {"files on the label: the panel takes no files", files, {35, 35}, false, {"entered content", "performed content -"}, true},
        {"files and text on the panel: the deepest taker wins", both, {35, 35}, false,
         {"entered panel", "performed panel caption"}, true},
        {"text beside the panel: nobody takes text", text, {300, 200}, false, {}, false},
        {"a hidden panel takes nothing", text, {35, 35}, true, {}, false},
        {"a view that answers no operation is not asked to perform", picture, {260, 30}, false,
         {"entered refusing", "exited refusing"}, false},
    };
    for (const auto& c : cases) {
        Target::log.clear();
        // Set for every case, so that a panel hidden in one does not stay hidden in the next.
        panel->setHidden(c.hidePanel);
        const auto out = DraggingDestination::drop(*window, inWindow(c.at.x, c.at.y), c.board);
        EXPECT_EQ(Target::log, c.log) << c.what;
        EXPECT_EQ(out.performed, c.performed) << c.what;
        // A view that refuses is still reported as the destination: its log is not empty although
        // nothing was performed.
        EXPECT_EQ(out.destination == nullptr, c.log.empty()) << c.what;
    }
}

TEST_F(DragAndDropTest, TheDriverDropsAtADeskPointWithItsModifiers) {
    const std::string png = TempDir("dnd").path() + "/missing.png";
    struct Refusal {
        json request;
        std::string error;
    };
    // The middle rows use a point inside the window, so only the payload or the modifiers can
    // cause the refusal. The last point lies outside the window, and the message shows its whole
    // numbers as floating point.
    const std::vector<Refusal> refusals = {
        {{{"cmd", "drop"}, {"files", {"/tmp/a.png"}}}, "at must be [x, y]"},
        {{{"cmd", "drop"}, {"at", {150, 250}}}, "nothing to drop: give files, png, tiff or text"},
        {{{"cmd", "drop"}, {"at", {150, 250}}, {"files", {"relative.png"}}}, "files must be a list of absolute paths"},
        {{{"cmd", "drop"}, {"at", {150, 250}}, {"png", png}}, "cannot read " + png},
        {{{"cmd", "drop"}, {"at", {150, 250}}, {"text", "x"}, {"modifiers", {"hyper"}}}, "unknown modifier \"hyper\""},
        {{{"cmd", "drop"}, {"at", {5, 5}}, {"text", "x"}}, "no window of this application at [5.0, 5.0]"},
    };
    for (const auto& r : refusals) {
        auto answer = DropDriverCommand::run(r.request);
        ASSERT_FALSE(answer) << r.request.dump();
        EXPECT_EQ(answer.error(), r.error);
    }
    // Desk (135, 235) is content (35, 35): the label inside the panel.
    auto answer = DropDriverCommand::run({{"cmd", "drop"}, {"at", {135, 235}}, {"text", "dropped"}, {"modifiers", {"option"}}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, (json{{"window", window->windowNumber()}, {"accepted", true}, {"operation", "copy"}, {"performed", true}}));
    EXPECT_EQ(Target::log, (std::vector<std::string>{"entered panel", "performed panel dropped"}));
    // Content (35, 35) less the panel's origin (20, 20) gives (15, 15).
    EXPECT_EQ(panel->at, (CGPoint{15, 15})) << "the panel's own flipped coordinates";
    EXPECT_TRUE(panel->flags & NSEventModifierFlagOption);
    // Desk (360, 230) is content (260, 30), in the refusing box, which is registered for PNG only.
    // A drop that nobody takes is still a successful command, with accepted set to false.
    answer = DropDriverCommand::run({{"cmd", "drop"}, {"at", {360, 230}}, {"text", "x"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["accepted"], false) << "no view there takes text";
}

TEST_F(DragAndDropTest, ATextViewTakesDroppedTextWhereItLandsWhileEditable) {
    auto view = std::make_shared<TextView>(CGRect(0, 150, 380, 100));
    content->addSubview(view);
    view->setString("hello world");
    Pasteboard board("t");
    board.setString("big ");
    // The point of the "w": just left of its rectangle's middle.
    const auto w = view->characterRect(6);
    // Index 6 is the w, after the five letters of hello and the space.
    ASSERT_TRUE(w);
    // Computed once and used again for the last drop: the w is back at index 6 by then, because
    // the undo removes the first insertion and the second one lands after it.
    const CGPoint onW = view->convertToWindow(CGPoint{w->minX() + 1, w->midY()});
    auto out = DraggingDestination::drop(*window, onW, board);
    EXPECT_TRUE(out.performed);
    EXPECT_EQ(out.destination, view.get());
    EXPECT_EQ(view->string(), "hello big world");
    view->undo();
    EXPECT_EQ(view->string(), "hello world") << "a drop is one undoable edit";
    // Below the last line: the text goes at the end.
    out = DraggingDestination::drop(*window, view->convertToWindow(CGPoint{370, 95}), board);
    EXPECT_EQ(view->string(), "hello worldbig ");
    // No other view steps in once this one declines, since the content view behind it takes only
    // files.
    view->isEditable = false;
    out = DraggingDestination::drop(*window, onW, board);
    EXPECT_EQ(out.operation, DragOperation::none);
    EXPECT_FALSE(out.performed);
    EXPECT_EQ(view->string(), "hello worldbig ");
}

TEST(TiffPictures, BothByteOrdersDecodeAndDamageIsRefused) {
    for (bool big : {false, true}) {
        const auto image = TiffImage::decode(tinyTIFF(3, 2, 210, 37, 22, big));
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->size(), (CGSize{3, 2}));
        // (2, 1) is the last pixel of a 3 by 2 picture, so the second row must be decoded too;
        // 210, 37 and 22 are D2, 25 and 16 in hex, and the alpha comes out opaque.
        EXPECT_EQ(image->bitmap().pixel(2, 1).hex(), "#D22516FF") << (big ? "big endian" : "little endian");
    }
    std::string huge = tinyTIFF(1, 1, 0, 0, 0);
    // The offsets skip the 8-byte header, the 2-byte entry count and the first 8 bytes of the
    // first directory entry, to reach that entry's value. Low byte first, 0xA0 + 0x86 * 256 + 0x01
    // * 65536 is 160 + 34304 + 65536 = 100000.
    huge[8 + 2 + 8] = char(0xA0), huge[8 + 2 + 9] = char(0x86), huge[8 + 2 + 10] = char(0x01);  // width 100000
    const std::string whole = tinyTIFF(4, 4, 1, 2, 3);
    struct Bad {
        const char* what;
        std::string bytes;
    };
    // The explicit length 4 keeps the zero byte of the header, where a plain literal would end
    // after three characters. The cut at 40 bytes leaves 30 after the header and the entry count,
    // which is two and a half 12-byte entries.
    const std::vector<Bad> bad = {{"empty", ""},
                                  {"a PNG signature", "\x89PNG\r\n\x1a\n"},
                                  {"a header alone", std::string("II*\0", 4)},
                                  {"cut in its directory", whole.substr(0, 40)},
                                  {"cut in its pixels", whole.substr(0, whole.size() - 20)},
                                  {"a side over the bound", huge}};
    for (const auto& b : bad) EXPECT_FALSE(TiffImage::decode(b.bytes)) << b.what;
}

TEST(TiffPictures, APasteboardTIFFBecomesItsPNG) {
    Pasteboard board("t");
    board.setData(tinyTIFF(5, 4, 45, 74, 214), PasteboardType::tiff);
    // The PNG is decoded again below, so size and colour are checked through both formats; 45, 74
    // and 214 are 2D, 4A and D6.
    const auto png = board.imagePNG();
    ASSERT_TRUE(png);
    const auto image = Image::decode(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{5, 4}));
    EXPECT_EQ(image->bitmap().pixel(0, 0).hex(), "#2D4AD6FF");
    // Emptied first, so the good picture from before cannot answer for the damaged one.
    board.clearContents();
    board.setData("II*\0 not really", PasteboardType::tiff);
    EXPECT_FALSE(board.imagePNG()) << "a damaged TIFF is no picture";
}

}  // namespace
}  // namespace vorn::test
