#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/RichText.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/StreamText.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/agenttile/TranscriptRender.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/CodeChangeBody.h"
#include "VornCore/agenttile/Markdown.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

using AgentStream::Item;
using AgentStream::Kind;

struct StreamFixture : test::UiTest {
    test::TempDir home{"vorn-stream"};
    test::ScopedEnv env{"HOME", home.path()};
    StreamFixture() {
        Log::resetForTesting();
        Theme::resetForTesting();
        Pasteboard::general().clearContents();
    }
    ~StreamFixture() override {
        Log::resetForTesting();
        Theme::resetForTesting();
    }
};

Item item(std::string id, Kind kind, std::string text, std::string tag, bool timed = true) {
    Item it;
    it.id = std::move(id);
    it.kind = kind;
    it.text = std::move(text);
    it.tag = std::move(tag);
    if (timed) it.at = IsoDate::parse("2026-05-01T10:00:00.000Z");
    return it;
}

Event mouse(EventType type, View& view, CGPoint p, uint64_t mods = 0) {
    Event e = Event::mouse(type, CGPoint{}, 1, mods);
    e.locationInWindow = view.convertToWindow(p);
    return e;
}

bool near(const Color& a, const Color& b, double tolerance = 0.04) {
    return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance && std::abs(a.blue - b.blue) < tolerance;
}

using TextSystem = StreamFixture;

TEST_F(TextSystem, HangingIndentTablesAndCharacterHits) {
    RichRun run;
    run.text = std::string(60, 'w') + " " + std::string(60, 'w');
    run.font = Font::system(14);
    RichParagraph hung{{run}, 26, 3, 1.5, std::nullopt};
    const RichTextLayout layout({hung}, 300);
    const auto rects = layout.rects(0, 121);
    ASSERT_GE(rects.size(), 2u);
    EXPECT_NEAR(rects[0].origin.x, 0, 0.5);
    EXPECT_NEAR(rects[1].origin.x, 26, 0.5);  // wrapped lines hang
    const auto c = layout.characterAt({rects[1].origin.x + 2, rects[1].origin.y + 2});
    ASSERT_TRUE(c);
    EXPECT_EQ(layout.rects(*c, 1).at(0).origin.y, rects[1].origin.y);
    EXPECT_FALSE(layout.characterAt({10, layout.height() + 20}));

    // A two-column table: both cells of a row share its height; the second column starts halfway.
    const StyledText table = StreamRender::markdown("| a | b |\n|--|--|\n| long long long long long long long long text | x |", Tint::text());
    const RichTextLayout t(StreamText::paragraphs(table), 200);
    const auto cellX = t.rects(static_cast<std::int32_t>(table.utf16().rfind(u'x')), 1);
    ASSERT_FALSE(cellX.empty());
    EXPECT_NEAR(cellX[0].origin.x, 104, 1);  // 100 + 4 points of padding
    EXPECT_GT(t.height(), 60);
}

TEST_F(TextSystem, NoControlCharactersReachTheLayout) {
    const StyledText t = StreamRender::toolOutput(std::string("a\0b\x1b[1mc", 8), Syntax::Lang::plain);
    for (const RichParagraph& p : StreamText::paragraphs(t))
        for (const RichRun& r : p.runs)
            for (char ch : r.text) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\t') << int(ch);
}

using StreamViewTest = StreamFixture;

TEST_F(StreamViewTest, RowsHeightsAndEmptyStates) {
    auto view = View::make<StreamView>(CGRect(0, 0, 600, 100));
    view->relayout();
    EXPECT_TRUE(view->rows().empty());
    EXPECT_EQ(view->frame().size.height, 12);
    view->items = {item("1", Kind::says, "hi", "SAYS"), item("2", Kind::tool, "ls", "BASH", false)};
    view->relayout();
    ASSERT_EQ(view->rows().size(), 2u);
    EXPECT_EQ(view->rows()[0].y, 6);
    EXPECT_EQ(view->rows()[0].h, 34);
    EXPECT_EQ(view->rows()[1].y, 6 + 34 + 14);
    EXPECT_EQ(view->rows()[1].h, 20);
    EXPECT_EQ(view->frame().size.height, 6 + 34 + 14 + 20 + 8 + 6);
    view->query = "nothing";
    view->relayout();
    EXPECT_TRUE(view->rows().empty());
    // Filtered to nothing: the message is drawn.
    Bitmap bitmap(600, 100);
    GraphicsContext ctx(bitmap);
    view->draw(ctx, view->bounds());
    bool drawn = false;
    for (int x = 200; x < 400 && !drawn; ++x)
        for (int y = 30; y < 50 && !drawn; ++y) drawn = bitmap.pixel(x, y).alpha > 0;
    EXPECT_TRUE(drawn);
}

TEST_F(StreamViewTest, AppendedItemsReuseTheRowsAlreadyMeasured) {
    auto view = View::make<StreamView>(CGRect(0, 0, 600, 100));
    view->items = {item("1", Kind::says, "first", "SAYS"), item("2", Kind::says, "second", "SAYS")};
    view->relayout();
    const RichTextLayout* first = &view->rowLayout(0, StreamRows::textWidth(600));
    view->items.push_back(item("3", Kind::says, "third", "SAYS"));
    view->relayout();
    EXPECT_EQ(&view->rowLayout(0, StreamRows::textWidth(600)), first);
    view->items[0].text = "changed";
    view->relayout();
    EXPECT_NE(&view->rowLayout(0, StreamRows::textWidth(600)), first);
}

TEST_F(StreamViewTest, ClickPriorityLinksCopyAndSelection) {
    Window window(CGRect(0, 0, 700, 400), WindowStyle::titled);
    auto view = View::make<StreamView>(CGRect(0, 0, 700, 400));
    window.setContentView(view);
    view->home = home.path();
    std::filesystem::create_directories(home.path() + "/docs");
    std::ofstream(home.path() + "/docs/real.txt") << "x";
    view->items = {item("1", Kind::says, "see ~/docs/real.txt and `copy me` and gone/missing.rs", "SAYS"),
                   item("2", Kind::says, "https://example.com/a?token=abc", "SAYS")};
    view->relayout();
    const StreamView::Row& r = view->rows()[0];
    const RichTextLayout& layout = view->rowLayout(0, StreamRows::textWidth(700));
    const auto at = [&](std::u16string_view needle, std::size_t row = 0) {
        const std::u16string s = view->rows()[row].body.utf16();
        const auto rects = view->rowLayout(row, StreamRows::textWidth(700)).rects(static_cast<std::int32_t>(s.find(needle)) + 1, 1);
        return CGPoint{88 + rects.at(0).origin.x + 1, view->rows()[row].y + rects.at(0).origin.y + rects.at(0).size.height / 2};
    };
    (void)layout;
    std::optional<Url> opened;
    std::optional<std::string> missing;
    view->onOpenPath = [&](const Url& u) { opened = u; };
    view->onPathMissing = [&](const std::string& p) { missing = p; };
    view->mouseDown(mouse(EventType::leftMouseDown, *view, at(u"real.txt")));
    ASSERT_TRUE(opened) << missing.value_or("-") << "\n" << view->rows()[0].body.dump();
    EXPECT_EQ(opened->path(), home.path() + "/docs/real.txt");
    view->mouseDown(mouse(EventType::leftMouseDown, *view, at(u"missing.rs")));
    EXPECT_EQ(missing, "gone/missing.rs");  // no working folder: reported missing with its text
    view->mouseDown(mouse(EventType::leftMouseDown, *view, at(u"copy me")));
    EXPECT_EQ(Pasteboard::general().string(), "copy me");
    const auto copiedTags = [&] {
        int n = 0;
        for (const auto& sub : view->layer()->sublayers()) n += sub->name == "copied";
        return n;
    };
    EXPECT_EQ(copiedTags(), 1);
    // The tag rises as it fades, and is gone once its 1.1 s are over.
    for (const auto& sub : view->layer()->sublayers())
        if (sub->name == "copied") {
            const auto half = sub->presentation(loop().now() + StreamView::copiedSeconds / 2);
            EXPECT_LT(half->opacity, 1);
            EXPECT_LT(half->position.y, sub->position.y);
        }
    loop().advance(StreamView::copiedSeconds);
    EXPECT_EQ(copiedTags(), 0);
    // A click past the end of a link's line, level with it, opens nothing: only the glyphs count.
    const std::size_t openedBefore = URLOpener::opened().size();
    const CGPoint pastLink{680, at(u"example", 1).y};
    EXPECT_FALSE(view->linkHit(pastLink));
    EXPECT_TRUE(view->linkHit(at(u"example", 1)));
    EXPECT_EQ(URLOpener::opened().size(), openedBefore);
    // Left of the text column: never a link; the row is picked, and a second click clears it.
    const CGPoint gutter{40, r.y + 10};
    EXPECT_FALSE(view->linkHit(gutter));
    view->mouseDown(mouse(EventType::leftMouseDown, *view, gutter));
    EXPECT_EQ(view->picked, "1");
    view->mouseDown(mouse(EventType::leftMouseDown, *view, {40, r.y - 3}));
    EXPECT_FALSE(view->picked);
    // Web links open through the workspace; the log keeps no query.
    view->mouseDown(mouse(EventType::leftMouseDown, *view, at(u"example", 1)));
    ASSERT_FALSE(URLOpener::opened().empty());
    EXPECT_EQ(URLOpener::opened().back(), "https://example.com/a?token=abc");
    std::ifstream log(Log::dir() + "/vorn.log");
    std::stringstream logged;
    logged << log.rdbuf();
    EXPECT_NE(logged.str().find("stream: opened https://example.com/a"), std::string::npos);
    EXPECT_EQ(logged.str().find("token"), std::string::npos);
}

TEST_F(StreamViewTest, CommandCAndContextMenuCopies) {
    Window window(CGRect(0, 0, 700, 400), WindowStyle::titled);
    auto view = View::make<StreamView>(CGRect(0, 0, 700, 400));
    window.setContentView(view);
    Item tool = item("t", Kind::tool, "make", "BASH");
    tool.detail = "ok";
    view->items = {item("s", Kind::says, "hello `code`", "SAYS"), tool};
    view->relayout();
    const CGPoint onTool{40, view->rows()[1].y + 5};
    view->mouseDown(mouse(EventType::leftMouseDown, *view, onTool));
    ASSERT_EQ(view->picked, "t");
    Event key = Event::mouse(EventType::keyDown, CGPoint{}, 1, NSEventModifierFlagCommand);
    key.charactersIgnoringModifiers = "c";
    EXPECT_TRUE(view->performKeyEquivalent(key));
    EXPECT_EQ(Pasteboard::general().string(), "BASH · make\nok");
    key.modifierFlags = NSEventModifierFlagCommand | NSEventModifierFlagShift;
    EXPECT_FALSE(view->performKeyEquivalent(key));

    view->rightMouseDown(mouse(EventType::rightMouseDown, *view, onTool));
    ASSERT_TRUE(view->lastMenu);
    std::vector<std::string> titles;
    for (const auto& i : view->lastMenu->items()) titles.push_back(i->isSeparatorItem() ? "-" : i->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Copy Message · Markdown", "Copy with Result", "-", "Copy All Shown"}));
    EXPECT_TRUE(view->lastMenu->chooseTitle("Copy with Result"));
    EXPECT_EQ(Pasteboard::general().string(), "BASH · make\nok");
    view->rightMouseDown(mouse(EventType::rightMouseDown, *view, {40, view->frame().size.height - 1}));
    ASSERT_EQ(view->lastMenu->items().size(), 1u);
    EXPECT_TRUE(view->lastMenu->chooseTitle("Copy All Shown"));
    EXPECT_EQ(Pasteboard::general().string(), "[" + std::string(Pasteboard::general().string()->substr(1, 8)) +
                                                  "] SAYS: hello `code`\n\n[" +
                                                  std::string(Pasteboard::general().string()->substr(1, 8)) + "] BASH: BASH · make\nok");
}

TEST_F(StreamViewTest, OnlyTheLastAnswerableQuestionTakesClicks) {
    Window window(CGRect(0, 0, 700, 600), WindowStyle::titled);
    auto view = View::make<StreamView>(CGRect(0, 0, 700, 600));
    window.setContentView(view);
    Item first = item("q1", Kind::ask, "Old?", "ASK");
    first.options = {"yes", "no"};
    first.open = true;
    Item last = first;
    last.id = "q2";
    view->items = {first, last};
    view->relayout();
    Bitmap bitmap(700, 600);
    GraphicsContext ctx(bitmap);
    view->draw(ctx, view->bounds());
    ASSERT_EQ(view->optionHits.size(), 4u);  // YES, NO, TYPE…, CHAT… of the last question only
    for (const auto& [rect, option] : view->optionHits) EXPECT_GT(rect.origin.y, view->rows()[1].y);
    std::optional<int> answered;
    view->onAnswer = [&](int i) { answered = i; };
    const CGRect pill = view->optionHits[1].first;
    view->mouseDown(mouse(EventType::leftMouseDown, *view, {pill.origin.x + 4, pill.origin.y + 12}));
    EXPECT_EQ(answered, 1);
    view->canAnswer = false;
    view->draw(ctx, view->bounds());
    EXPECT_TRUE(view->optionHits.empty());
}

TEST_F(StreamViewTest, ScrollToEndWaitsATurnAndAnimatesUnlessReduceMotion) {
    auto scroll = View::make<ScrollView>(CGRect(0, 0, 700, 200));
    auto view = std::make_shared<StreamView>(CGRect(0, 0, 700, 100));
    std::vector<Item> many;
    for (int i = 0; i < 40; ++i) many.push_back(item(std::to_string(i), Kind::says, "line " + std::to_string(i), "SAYS"));
    view->items = many;
    view->relayout();
    scroll->setDocumentView(view);
    const double end = view->frame().size.height - 200;
    ASSERT_GT(end, 0);
    MotionPreference::setReduceMotion(false);
    view->scrollToEnd(*scroll, true);
    EXPECT_EQ(scroll->contentOffset().y, 0);  // not before the next turn
    loop().drain();
    EXPECT_TRUE(scroll->isAnimatingScroll());
    loop().advance(0.3);
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_LT(scroll->contentOffset().y, end);
    loop().advance(0.3);
    EXPECT_EQ(scroll->contentOffset().y, end);
    scroll->scrollTo({0, 0});
    MotionPreference::setReduceMotion(true);
    view->scrollToEnd(*scroll, true);
    loop().drain();
    EXPECT_EQ(scroll->contentOffset().y, end);
    MotionPreference::setReduceMotion(false);
    // A view gone before the turn does nothing.
    scroll->scrollTo({0, 0});
    view->scrollToEnd(*scroll, false);
    scroll->setDocumentView(nullptr);
    view.reset();
    loop().drain();
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(StreamViewTest, RealTranscriptRendersAsTheTileDrawsIt) {
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/tests/fixtures/transcripts/agent-session.jsonl");
    std::stringstream jsonl;
    jsonl << in.rdbuf();
    StreamView view(CGRect(0, 0, 900, 100));
    view.home = home.path();
    view.items = AgentStream::withEditSummaries(AgentStream::itemsFromJSONL(jsonl.str(), 160));
    view.expanded.insert("toolu_E");
    view.relayout();
    auto bitmap = TranscriptRender::render(jsonl.str(), 900, home.path());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 900);
    const Bitmap out(900, static_cast<int>(view.frame().size.height));
    GraphicsContext ctx(out);
    view.draw(ctx, view.bounds());
    const auto rowOf = [&](auto pred) -> const StreamView::Row* {
        for (const auto& r : view.rows())
            if (pred(r.item)) return &r;
        return nullptr;
    };
    const auto elbow = [&](const StreamView::Row* r) { return out.pixel(2, static_cast<int>(r->y + 26)); };
    const auto* says = rowOf([](const Item& i) { return i.kind == Kind::says; });
    const auto* hail = rowOf([](const Item& i) { return i.kind == Kind::hail; });
    const auto* failed = rowOf([](const Item& i) { return i.failed; });
    const auto* ask = rowOf([](const Item& i) { return i.kind == Kind::ask; });
    const auto* edit = rowOf([](const Item& i) { return i.id == "toolu_E"; });
    ASSERT_TRUE(says && hail && failed && ask && edit);
    EXPECT_TRUE(near(elbow(says), toColor(Theme::accent(1))));
    EXPECT_TRUE(near(elbow(hail), toColor(Theme::accent(3))));
    EXPECT_TRUE(near(elbow(failed), toColor(Theme::palette().alert)));
    // The question card: amber outline at its left edge.
    EXPECT_TRUE(near(out.pixel(84, static_cast<int>(ask->y + ask->h / 2)), toColor(TileDrawing::amber), 0.15));
    // The added diff line's background: primary at 14 % over the panel, at the far right of the line.
    const std::u16string body = edit->body.utf16();
    const auto added = static_cast<std::int32_t>(body.find(u"+ let end"));
    ASSERT_GE(added, 0);
    const auto rects = view.rowLayout(static_cast<std::size_t>(&*edit - &view.rows()[0]), StreamRows::textWidth(900)).rects(added, 3);
    ASSERT_FALSE(rects.empty());
    const Color bg = out.pixel(880, static_cast<int>(edit->y + rects[0].origin.y + rects[0].size.height / 2));
    const Color want = toColor(Theme::palette().primary);
    EXPECT_NEAR(bg.alpha, 0.14, 0.03);
    EXPECT_TRUE(near(bg, want, 0.08));
}

}  // namespace
}  // namespace vorn
