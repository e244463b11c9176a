// Message media: which records have a local file (state, caps, the provider's file or a copy fetched
// by identifier), one fetch per identifier, the growing pauses after failures and their renewed
// arrivals, a copy whose size disagrees with the provider's, sizes, and thumbnails per file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Platform/media/MediaPipeline.h"
#include "Platform/media/MediaPoster.h"
#include "support/ExifJpeg.h"
#include "support/MediaClips.h"
#include "support/MovieBoxes.h"
#include "support/TestSupport.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace vorn {
namespace {

using Media = MessagesProvider::Media;
using Kind = Media::Kind;
using Case = Media::State::Case;

// Fills in kind, path and identifier only. The tests fetch and draw such records without setting a
// state, so they count on the default state being ready.
Media record(Kind kind, std::string path, std::string id = "m1") {
    Media m;
    m.kind = kind;
    m.path = std::move(path);
    m.id = std::move(id);
    return m;
}

// A file of `size` bytes that takes no room on disk.
void sparse(const std::string& path, std::uint64_t size) {
    // The file has to exist before it can be resized, so it is created empty first.
    std::ofstream(path).close();
    std::filesystem::resize_file(path, size);
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line reads it.
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string png(int w, int h) {
    return Bitmap(w, h).pngData().value();
}

// Member order matters: `env` reads the path of `home`, and `loop` takes `clock`, so each must
// come after what it uses. The clock moves only when a test advances it, which lets the pauses
// after failures run without real waiting.
struct MessagesMediaTest : ::testing::Test {
    test::TempDir home{"vorn-media"};
    test::ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    // `asked` keeps every identifier handed to the hook and is not shortened by an answer, so its
    // size is the number of fetches so far. `waiting` holds the completions still open, oldest
    // first, and `arrived` the identifiers announced.
    std::vector<std::string> asked;
    std::vector<std::function<void(std::optional<std::string>)>> waiting;
    std::vector<std::string> arrived;
    NotificationCenter::Observation observation;

    // The media state is static and shared by the tests, so it is reset before each one. No hook
    // is set at first; a test that wants fetches calls hook(). The observer copies the identifier
    // out of the notification at once instead of keeping the pointer.
    void SetUp() override {
        RunLoop::setMain(&loop);
        Log::resetForTesting();
        MessagesMedia::reset();
        MessagesMedia::fetchBytes = nullptr;
        observation = NotificationCenter::defaultCenter().observe(MessagesMedia::mediaArrived, [this](const Notification& n) {
            arrived.push_back(*static_cast<const std::string*>(n.object));
        });
    }
    // The observer and the hook both hold `this`, so they go first. Only then is the loop drained,
    // so work still queued can no longer reach the fixture's lists through them. The main loop is
    // unset last because the drain may need it.
    void TearDown() override {
        observation.cancel();
        MessagesMedia::fetchBytes = nullptr;
        MessagesMedia::reset();
        loop.drain();
        RunLoop::setMain(nullptr);
    }
    // A hook that holds each completion until the test answers it.
    void hook() {
        MessagesMedia::fetchBytes = [this](const std::string& id, std::function<void(std::optional<std::string>)> done) {
            asked.push_back(id);
            waiting.push_back(std::move(done));
        };
    }
    // Answers the oldest open fetch. The completion is taken off the list before it runs, so a
    // fetch started from inside it can add to `waiting` without disturbing this one. The ASSERT
    // leaves only this helper, not the test that called it.
    void answer(std::optional<std::string> bytes) {
        ASSERT_FALSE(waiting.empty());
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(std::move(bytes));
    }
    // Turns the loop in short slices until the condition holds. Copies and thumbnails are finished
    // away from the call that starts them, so their results show up only while the loop runs.
    bool pump(const std::function<bool()>& until) {
        return test::eventually(until, 20, [this] { loop.runOnce(0.02); });
    }
    // Reads the whole log each time, so a search also finds lines written earlier in the same
    // test.
    std::string log() {
        std::ifstream in(Log::dir() + "/vorn.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(MessagesMediaTest, ReadyRecordsUseTheProvidersFileWithinTheirKindsCap) {
    const std::string small = home / "small.jpg", empty = home / "empty.jpg", atCap = home / "at-cap.jpg",
                      over = home / "over.jpg", huge = home / "huge.mp4";
    write(small, "jpeg bytes");
    write(empty, "");
    // 62,914,560 is 60 x 1,048,576, the largest picture taken; the next file is one byte more. The
    // video is one byte over 1 GiB.
    sparse(atCap, 62'914'560);
    sparse(over, 62'914'561);
    sparse(huge, 1'073'741'825);
    struct Row {
        Kind kind;
        std::string path;
        Case state;
        bool usable;
    };
    // The same oversized picture file passes as a video, so the cap goes by the record's kind and
    // not by the file. An empty file, a directory and a bare relative name are refused even when
    // the state is ready.
    for (const Row& r : {Row{Kind::image, small, Case::ready, true}, Row{Kind::image, small, Case::pending, false},
                         Row{Kind::image, small, Case::expired, false}, Row{Kind::image, small, Case::failed, false},
                         Row{Kind::image, empty, Case::ready, false}, Row{Kind::image, atCap, Case::ready, true},
                         Row{Kind::image, over, Case::ready, false}, Row{Kind::video, over, Case::ready, true},
                         Row{Kind::video, huge, Case::ready, false}, Row{Kind::file, home.path(), Case::ready, false},
                         Row{Kind::audio, "small.jpg", Case::ready, false}}) {
        Media m = record(r.kind, r.path);
        m.state.state = r.state;
        EXPECT_EQ(MessagesMedia::usable(m).has_value(), r.usable) << r.path << " " << int(r.state);
    }
    EXPECT_TRUE(log().find("media-bytes") == std::string::npos) << "without a hook nothing is fetched or logged";

    // With the hook, a record whose own file is unusable is fetched by identifier.
    hook();
    // The call returns nothing straight away and only starts the fetch; the file can be had from a
    // later call, once the copy is written.
    EXPECT_FALSE(MessagesMedia::usable(record(Kind::image, over, "big-1")));
    EXPECT_EQ(asked, std::vector<std::string>{"big-1"});
    Media notReady = record(Kind::image, "", "later");
    notReady.state.state = Case::pending;
    EXPECT_FALSE(MessagesMedia::usable(notReady));
    EXPECT_EQ(asked.size(), 1u) << "a record that is not ready is not fetched";
}

TEST_F(MessagesMediaTest, OneFetchPerIdentifierAndTheCopyIsUsedOnceWritten) {
    hook();
    Media m = record(Kind::image, "", "pic-7");
    m.mime = "image/png";
    // The first ask starts the fetch and the second finds it open, so the hook is called once.
    EXPECT_FALSE(MessagesMedia::usable(m));
    EXPECT_FALSE(MessagesMedia::usable(m));
    EXPECT_EQ(asked.size(), 1u);
    answer(png(8, 4));
    // The bytes are in and the copy is being written: an ask meanwhile waits for it too.
    EXPECT_FALSE(MessagesMedia::usable(m));
    EXPECT_EQ(asked.size(), 1u) << "asked again while the copy was being written";
    // The arrival is announced after the copy is written, which is why usable() can return it
    // right afterwards.
    ASSERT_TRUE(pump([&] { return !arrived.empty(); }));
    EXPECT_EQ(arrived, std::vector<std::string>{"pic-7"});
    auto file = MessagesMedia::usable(m);
    ASSERT_TRUE(file);
    // The copy's path follows from identifier, kind and MIME type. The type gives the extension,
    // and the stem is 32 characters long whatever the length of the identifier, here five.
    EXPECT_EQ(*file, MessagesMedia::copyPath("pic-7", Kind::image, "image/png"));
    EXPECT_EQ(std::filesystem::path(*file).extension(), ".png");
    EXPECT_EQ(std::filesystem::path(*file).stem().string().size(), 32u);
    EXPECT_NE(log().find("messages: media-bytes pic-7 \u2014 " + std::to_string(std::filesystem::file_size(*file)) +
                         " bytes cached"),
              std::string::npos);
    // The minimum is applied to each side by itself: the 2:1 picture gets a 3:2 block.
    EXPECT_EQ(MessagesMedia::displaySize(m), (MediaRules::Size{120, 80})) << "8 x 4 pixels from the file, at least 120 x 80";
    EXPECT_EQ(asked.size(), 1u);
    // An identifier the provider rules refuse is never handed to the provider.
    EXPECT_FALSE(MessagesMedia::usable(record(Kind::image, "", "")));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(MessagesMediaTest, FailedFetchesPauseLongerEachTimeAndAskAgainAfterThePause) {
    hook();
    const Media m = record(Kind::video, "", "vid-1");
    // Each pause is three times the last, up to 600 s: 5, 15, 45, 135, 405, and then 1215 is cut
    // to 600.
    const std::vector<int> pauses = {5, 15, 45, 135, 405, 600, 600};
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        const int tries = int(i) + 1;
        EXPECT_FALSE(MessagesMedia::usable(m));
        ASSERT_EQ(asked.size(), i + 1) << "fetch " << tries;
        // The third answer is present but empty. It counts as a failure like a missing one and
        // lengthens the pause, differing only in the log text.
        answer(i == 2 ? std::optional<std::string>("") : std::nullopt);
        const std::string what = i == 2 ? "0 bytes, not stored" : "not available";
        EXPECT_NE(log().find("messages: media-bytes vid-1 \u2014 " + what + " \u2014 try " + std::to_string(tries) +
                             ", next in " + std::to_string(pauses[i]) + " s"),
                  std::string::npos)
            << tries;
        // Cleared so that the count below covers this round's pause alone.
        arrived.clear();
        // Stops one second short of the end, where an ask must not start a fetch. The next step
        // goes 0.2 s past it: for the first round 4 s, then 5.2 s in all.
        loop.advance(pauses[i] - 1);
        EXPECT_FALSE(MessagesMedia::usable(m)) << "still pausing";
        EXPECT_EQ(asked.size(), i + 1);
        loop.advance(1.2);
        // After the sixth failure no arrival is announced, yet the pause still ends: the seventh
        // round's ask reaches the hook again.
        EXPECT_EQ(arrived.size(), tries <= 5 ? 1u : 0u) << "a renewed arrival after the pause, up to five failures";
    }
}

TEST_F(MessagesMediaTest, ACopyOfAnotherSizeIsFetchedAgainOnce) {
    hook();
    Media m = record(Kind::image, "", "photo");
    m.bytes = 1200;
    // The copy is planted under the very path usable() looks up, with no MIME type as in the
    // record. The folder has to be made first, since nothing has been fetched yet.
    const std::string copy = MessagesMedia::copyPath("photo", Kind::image, std::nullopt);
    std::filesystem::create_directories(MessagesMedia::remoteDir());
    write(copy, std::string(1000, 'x'));
    // The planted copy has 1000 bytes and the record says 1200, so this call deletes it and starts
    // one new fetch.
    EXPECT_FALSE(MessagesMedia::usable(m));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_NE(log().find("messages: media-bytes photo \u2014 cached 1000 bytes, provider says 1200: refetching once"),
              std::string::npos);
    ASSERT_EQ(asked.size(), 1u);
    // The provider serves 1000 bytes again. The second mismatch is accepted and logged; without
    // that rule every ask would delete the copy and fetch it anew.
    answer(std::string(1000, 'y'));
    ASSERT_TRUE(pump([&] { return !arrived.empty(); }));
    EXPECT_NE(log().find("messages: media-bytes photo \u2014 1000 bytes cached; provider reported 1200 \u2014 keeping what it served"),
              std::string::npos);
    EXPECT_EQ(MessagesMedia::usable(m), copy);
    EXPECT_EQ(MessagesMedia::usable(m), copy);
    EXPECT_EQ(asked.size(), 1u) << "not fetched again during the run";

    // No expected size, or one below 1, takes a copy of any size.
    for (std::optional<std::int64_t> expected : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0)}) {
        Media other = record(Kind::file, "", "doc");
        other.bytes = expected;
        const std::string path = MessagesMedia::copyPath("doc", Kind::file, std::nullopt);
        // The planted copy is returned as it is, with no new fetch, because there is no size to
        // compare it with.
        write(path, "some bytes");
        EXPECT_EQ(MessagesMedia::usable(other), path);
    }
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(MessagesMediaTest, CopiesFetchedByIdentifierEachHaveTheirOwnThumbnail) {
    hook();
    // Both records have an empty path, so a thumbnail filed under the record's path would show one
    // picture for both. It has to go by the file actually found.
    Media wide = record(Kind::image, "", "wide"), tall = record(Kind::image, "", "tall");
    MessagesMedia::usable(wide);
    // Answering before the next ask keeps the right bytes with the right identifier, as answer()
    // takes the oldest open fetch.
    answer(png(1280, 640));
    MessagesMedia::usable(tall);
    answer(png(200, 400));
    ASSERT_TRUE(pump([&] { return arrived.size() == 2; }));
    int ready = 0;
    EXPECT_FALSE(MessagesMedia::image(wide, [&] { ++ready; }));
    EXPECT_FALSE(MessagesMedia::image(wide, [&] { ++ready; })) << "one decode per file";
    EXPECT_FALSE(MessagesMedia::image(tall, [&] { ++ready; }));
    // Three requests were made for two files, so two finished thumbnails are awaited.
    ASSERT_TRUE(pump([&] { return ready == 2; }));
    auto a = MessagesMedia::image(wide, nullptr), b = MessagesMedia::image(tall, nullptr);
    ASSERT_TRUE(a && b);
    // 1280 x 640 is halved to 640 x 320; the 200 x 400 picture is already within the limit.
    EXPECT_EQ(a->bitmap().width(), 640) << "at most 640 pixels on the longer side";
    EXPECT_EQ(a->bitmap().height(), 320);
    EXPECT_EQ(b->bitmap().width(), 200) << "never enlarged";
    EXPECT_EQ(b->bitmap().height(), 400);
    EXPECT_FALSE(MessagesMedia::image(record(Kind::video, "", "v"), nullptr)) << "no frames are grabbed from videos";

    const std::string face = home / "face.png";
    write(face, png(300, 150));
    // An avatar comes back from the first call, with no callback and no turn of the loop, unlike a
    // thumbnail.
    auto avatar = MessagesMedia::avatar(face, 64);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->bitmap().width(), 64);
    EXPECT_EQ(MessagesMedia::avatar(face, 64), avatar) << "cached";
    const std::string big = home / "big.png";
    // One byte over 5 MiB, where the avatar is refused.
    sparse(big, 5'242'881);
    EXPECT_FALSE(MessagesMedia::avatar(big, 64));
}

// A video's block shows the frame at half a second, read off the main thread once per file and no
// larger than 640 pixels; a file that does not decode leaves the block its ground.
TEST_F(MessagesMediaTest, VideosGetTheirPosterFrameOnceAndBrokenOnesNone) {
    MediaPipeline::setAudioOutput("none");
    const std::string clip = test::makeClip(home.path(), test::clipNamed("h264-aac.mp4"));
    ASSERT_FALSE(clip.empty());
    Media video = record(Kind::video, clip, "v1");
    int ready = 0;
    EXPECT_FALSE(MessagesMedia::image(video, [&] { ++ready; }));
    EXPECT_FALSE(MessagesMedia::image(video, [&] { ++ready; })) << "one read per file";
    ASSERT_TRUE(pump([&] { return ready == 1; }));
    auto poster = MessagesMedia::image(video, nullptr);
    ASSERT_TRUE(poster);
    // The clip is smaller than the 640 limit and keeps its own 160 x 120, so (80, 60) is the
    // middle of the frame.
    EXPECT_EQ(poster->bitmap().width(), 160);
    EXPECT_EQ(poster->bitmap().height(), 120);
    const Color c = poster->bitmap().pixel(80, 60);
    EXPECT_TRUE(c.red > 0.8 && c.blue < 0.2) << "the frame at 0.5 s of a clip red for its first second";

    const std::string broken = home / "broken.mp4";
    write(broken, "not a film");
    Media bad = record(Kind::video, broken, "v2");
    EXPECT_FALSE(MessagesMedia::image(bad, [&] { ++ready; }));
    // A failed read does not call back, so there is no callback to wait for. The poster store
    // keeps an outcome for this file, time and size even when no picture came of it, and that is
    // awaited instead. The drain then lets any queued callback run before `ready` is checked.
    ASSERT_TRUE(pump([&] { return MediaPoster::kept(broken, 0.5, 640).has_value(); }));
    loop.drain();
    EXPECT_FALSE(MessagesMedia::image(bad, nullptr));
    EXPECT_EQ(ready, 1);
    MediaPipeline::setAudioOutput("");
}

// Sizes come upright from the files when the record has none: a photo stored sideways with its EXIF
// orientation, a clip whose track header turns it a quarter; thumbnails and avatars are upright too.
TEST_F(MessagesMediaTest, PicturesAndVideosTakeTheirUprightSizeFromTheirFiles) {
    std::vector<unsigned char> grey(400 * 200);
    // One byte per pixel, row by row, so `i % 400` is the column.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = i % 400 < 200 ? 0 : 255;  // black left, white right
    std::string jpeg;
    // The encoder hands over its output in pieces, so each is appended to the string.
    stbi_write_jpg_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                           &jpeg, 400, 200, 1, grey.data(), 90);
    const std::string photo = home / "photo.jpg";
    // EXIF orientation 6 means the picture is shown turned a quarter clockwise: the stored left
    // edge becomes the top, and 400 x 200 becomes 200 x 400.
    write(photo, test::withOrientation(jpeg, 6));
    const Media picture = record(Kind::image, photo);
    // The height of 400 is brought down to 280, a factor of 0.7, which makes the width 140.
    EXPECT_EQ(MessagesMedia::displaySize(picture), (MediaRules::Size{140, 280})) << "200 × 400 upright";
    int ready = 0;
    EXPECT_FALSE(MessagesMedia::image(picture, [&] { ++ready; }));
    ASSERT_TRUE(pump([&] { return ready == 1; }));
    auto thumb = MessagesMedia::image(picture, nullptr);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->bitmap().width(), 200);
    EXPECT_EQ(thumb->bitmap().height(), 400);
    // The point lies in the upper half of the upright thumbnail, where the black columns end up.
    // Turned the other way it would be white.
    EXPECT_LT(thumb->bitmap().pixel(100, 50).luma(), 0.1) << "the stored left half is on top";
    auto avatar = MessagesMedia::avatar(photo, 100);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->bitmap().width(), 50);
    EXPECT_EQ(avatar->bitmap().height(), 100);

    using namespace test::movie;
    const std::string sideways = home / "clip.mp4";
    // The media data comes before the `moov` box, so the reader has to step over it, and the sound
    // track with no size comes before the picture track. The matrix values 0, 1, -1, 0 are a
    // quarter turn, which swaps 1920 x 1080.
    write(sideways, box("ftyp", "isom" + be32(0)) + box("mdat", std::string(5000, 'x')) +
                        box("moov", trak(tkhd(0, 0), "soun") + trak(tkhd(1920, 1080, 0, 0, 1, -1, 0), "vide")));
    const Media clip = record(Kind::video, sideways);
    EXPECT_EQ(MessagesMedia::naturalSize(clip), (MediaRules::Size{1080, 1920}));
    // 1080 x 280 / 1920 is 157.5, and the fraction is dropped.
    EXPECT_EQ(MessagesMedia::displaySize(clip), (MediaRules::Size{157, 280}));
    Media sized = clip;
    sized.w = 640;
    sized.h = 480;
    EXPECT_EQ(MessagesMedia::naturalSize(sized), (MediaRules::Size{640, 480})) << "the record's own size comes first";
    const std::string broken = home / "broken.mp4";
    // The `moov` box claims 4000 bytes but the file ends after its header, so no size can be read
    // from it.
    write(broken, box("ftyp", "isom") + be32(4000) + "moov");
    // The natural size falls back to 1280 x 720, but the block does not follow that 16:9 shape: it
    // takes the least size, 120 x 80.
    EXPECT_EQ(MessagesMedia::naturalSize(record(Kind::video, broken)), (MediaRules::Size{1280, 720}));
    EXPECT_EQ(MessagesMedia::displaySize(record(Kind::video, broken)), (MediaRules::Size{120, 80}));
}

}  // namespace
}  // namespace vorn
