// Drops on the Messages tile and the ⌘V path of its reply field: pictures and videos are staged where
// files can be sent, text lands in the reply unless it looks like a password or key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/text/SecretSniff.h"
#include "tests/Vorn/tiles/messages/MessagesTileFixture.h"
#include "tests/support/TinyTIFF.h"

namespace vorn::test {
namespace {

const std::string kSecret = "ghp_0123456789abcdefghijABCDEFGHIJ012345";
const char kNoMedia[] = "ATTACHMENTS CAN'T BE SENT YET \u2014 THE PROVIDER DOESN'T SUPPORT IT";

struct MessagesTileDropTest : MessagesTileTest {
    // Ann takes replies and media (when the provider does), Bob takes no replies.
    void openAnn(bool sendMedia) {
        json status = {{"capabilities", sendMedia ? json{"send_media"} : json::array()}};
        fake.answer("threads", threadsAnswer({thread("a", "Ann", 300), thread("b", "Bob", 200, "", false)}, status));
        fake.answer("messages", R"({"v":1,"messages":[]})");
        startTile();
        ASSERT_TRUE(pump([&] { return tile->threads.size() == 2; }));
        tile->open("a");
        for (const char* name : {"one.png", "clip.mov", "notes.txt"}) fake.write(name, name);
    }
    std::string file(const char* name) const { return fake.dir() + "/" + name; }
    CGPoint onCard() const { return tile->card->convertToWindow(CGPoint{200, 12}); }
    CGPoint onReply() const {
        const CGRect r = tile->reply->bounds();
        return tile->reply->convertToWindow(CGPoint{r.midX(), r.midY()});
    }
    DraggingDestination::Outcome drop(CGPoint at, const Pasteboard& board, uint64_t flags = 0) {
        return DraggingDestination::drop(*tile->window, at, board, flags);
    }
};

TEST_F(MessagesTileDropTest, DroppedPicturesAndVideosAreStagedAndOtherFilesAndTextAreNot) {
    openAnn(true);
    Pasteboard files("f"), tiff("t"), text("x");
    files.setFileURLs({file("one.png"), file("notes.txt"), file("clip.mov")});
    tiff.setData(tinyTIFF(6, 4, 200, 10, 10), PasteboardType::tiff);
    text.setString("just words");
    struct Case {
        const char* what;
        const Pasteboard& board;
        bool onReply;
        bool performed;
        std::vector<std::string> endings;  // of the staged copies, in order, after the drop
    };
    const std::vector<Case> cases = {
        {"files on the card: the picture and the video, in order", files, false, true, {".png", ".mov"}},
        {"a TIFF picture on the card becomes a PNG", tiff, false, true, {".png", ".mov", ".png"}},
        {"text on the card: the card takes no text", text, false, false, {".png", ".mov", ".png"}},
        {"files on the reply field are staged too", files, true, true, {".png", ".mov", ".png", ".png", ".mov"}},
    };
    for (const auto& c : cases) {
        const auto out = drop(c.onReply ? onReply() : onCard(), c.board);
        EXPECT_EQ(out.performed, c.performed) << c.what;
        std::vector<std::string> endings;
        for (const auto& s : tile->outbox.staged()) endings.push_back(std::filesystem::path(s).extension().string());
        EXPECT_EQ(endings, c.endings) << c.what;
    }
    EXPECT_EQ(tile->reply->string(), "") << "staging a drop types nothing";
    EXPECT_EQ(tile->stagedChips().size(), 5u) << "the strip shows every staged file";
    const auto picture = Image::load(tile->outbox.staged()[2]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (CGSize{6, 4}));
    EXPECT_EQ(picture->bitmap().pixel(3, 2).hex(), "#C80A0AFF");
}

TEST_F(MessagesTileDropTest, TheCardRefusesWhereFilesCannotBeSentAndTheReplyFieldSaysWhy) {
    openAnn(false);
    Pasteboard files("f");
    files.setFileURLs({file("one.png")});
    auto out = drop(onCard(), files);
    EXPECT_EQ(out.operation, DragOperation::none) << "no send_media";
    EXPECT_FALSE(out.performed);
    out = drop(onReply(), files);
    EXPECT_TRUE(out.performed) << "the field's drop path took it, to say why";
    EXPECT_EQ(tile->noteText.value_or(""), kNoMedia);
    EXPECT_TRUE(tile->outbox.empty());

    tile->open("b");  // no replies at all
    tile->noteText.reset();
    EXPECT_EQ(drop(onCard(), files).operation, DragOperation::none);
    drop(onReply(), files);
    EXPECT_TRUE(tile->outbox.empty());
    EXPECT_FALSE(tile->noteText) << "a conversation without replies stays quiet";
}

TEST_F(MessagesTileDropTest, TextDroppedInTheReplyIsGuardedLikeAPaste) {
    openAnn(true);
    Pasteboard plain("p"), secret("s"), concealed("c");
    plain.setString("see you at 6");
    secret.setString(kSecret);
    concealed.setString("hunter2");
    concealed.setData("", std::string(SecretSniff::concealedType));
    struct Case {
        const char* what;
        const Pasteboard& board;
        bool option;
        bool inserted;
    };
    const std::vector<Case> cases = {
        {"plain text lands", plain, false, true},
        {"a token is refused", secret, false, false},
        {"a password manager's copy is refused however it looks", concealed, false, false},
        {"Option held drops the token anyway", secret, true, true},
    };
    for (const auto& c : cases) {
        tile->reply->setString("");
        tile->noteText.reset();
        const auto out = drop(onReply(), c.board, c.option ? NSEventModifierFlagOption : 0);
        EXPECT_EQ(out.performed, c.inserted) << c.what;
        EXPECT_EQ(tile->reply->string(), c.inserted ? c.board.string().value_or("") : "") << c.what;
        const std::optional<std::string> note =
            c.inserted ? std::nullopt
                       : std::optional<std::string>(
                             "THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT DROPPED \u00b7 \u2325 DROPS IT ANYWAY");
        EXPECT_EQ(tile->noteText, note) << c.what;
    }
    const std::string log = logText();
    EXPECT_NE(log.find("messages: refused a drop that looks secret (value not logged)"), std::string::npos);
    EXPECT_EQ(log.find(kSecret), std::string::npos) << "the value never reaches the log";

    tile->open("b");
    tile->reply->setString("");
    EXPECT_FALSE(drop(onReply(), plain).performed) << "a conversation without replies takes no text";
    EXPECT_EQ(tile->reply->string(), "");
}

TEST_F(MessagesTileDropTest, CommandVStagesFilesFirstThenGuardsTextThenPastes) {
    openAnn(true);
    auto& board = Pasteboard::general();
    struct Case {
        const char* what;
        std::function<void()> fill;
        bool option;
        std::string reply;
        size_t staged;
        std::optional<std::string> note;
    };
    const std::string refused = "THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT PASTED \u00b7 \u2325\u2318V PASTES IT ANYWAY";
    const std::vector<Case> cases = {
        {"a picture file and text: the file is staged, no text pasted",
         [&] { board.setFileURLs({file("one.png")}), board.setString("caption"); }, false, "", 1, std::nullopt},
        {"a screenshot without a file becomes a PNG", [&] { board.setData(tinyTIFF(2, 2, 1, 2, 3), PasteboardType::tiff); },
         false, "", 2, std::nullopt},
        {"a text file is no attachment: its path is not pasted either", [&] { board.setFileURLs({file("notes.txt")}); },
         false, "", 2, std::nullopt},
        {"a token is refused with the note", [&] { board.setString(kSecret); }, false, "", 2, refused},
        {"⌥⌘V pastes it", [&] { board.setString(kSecret); }, true, kSecret, 2, std::nullopt},
        {"plain text is pasted", [&] { board.setString("ok"); }, false, "ok", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        board.clearContents();
        c.fill();
        tile->reply->setString("");
        tile->noteText.reset();
        tile->pasteIntoReply(c.option);
        EXPECT_EQ(tile->reply->string(), c.reply) << c.what;
        EXPECT_EQ(tile->outbox.staged().size(), c.staged) << c.what;
        EXPECT_EQ(tile->noteText, c.note) << c.what;
    }
}

}  // namespace
}  // namespace vorn::test
