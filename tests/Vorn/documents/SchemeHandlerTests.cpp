// The "vorn:" scheme handler over a temporary resources folder and document folder: what each
// request is answered, pieces of a large file streamed one at a time, and a stopped request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/web/URLSchemeTask.h"
#include "Vorn/documents/VornSchemeHandler.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Runs requests through a real handler and collects what comes back. request() ties the callbacks
// of a task to a shared Answer and passes the task to the handler, and the test then turns the run
// loop until the finish callback has run. The callbacks hold the Answer by shared pointer, so a
// piece that arrives late still has somewhere to go. The document folder is a field of the handler
// and has to be set before the request that depends on it.
struct Answer {
    int status = 0;
    URLSchemeTask::Headers headers;
    std::string body;
    size_t pieces = 0, largestPiece = 0;
    uint64_t bytes = 0;
    bool finished = false;
    bool keep = true;  // keep the body (a streamed giant only counts)
    std::string header(const std::string& name) const {
        for (const auto& [k, v] : headers)
            if (k == name) return v;
        return "<none>";
    }
};

// The order of the members matters: the folder comes first because the later ones take their paths
// from it, and the handler comes last so that it is destroyed before the run loop it was given.
struct SchemeHandlerTest : ::testing::Test {
    TempDir dir{"vorn-scheme"};
    ScopedEnv home{"HOME", dir.path()};
    RunLoop loop{std::make_shared<ManualClock>()};
    std::string resources = dir / "res";
    std::string docs = dir / "p";
    std::shared_ptr<VornSchemeHandler> handler;

    SchemeHandlerTest() {
        Log::resetForTesting();
        Paths::makeDirectories(resources + "/Viewer/js");
        Paths::makeDirectories(resources + "/Fonts");
        Paths::makeDirectories(docs + "/img");
        Paths::makeDirectories(dir / "outside");
        writeText(resources + "/Viewer/index.html", "<!doctype html><p>viewer</p>");
        writeText(resources + "/Viewer/js/app.js", "x");
        // The file on disk carries "[wght]" in its name while the page asks for font/Antonio.ttf,
        // so the handler has to map the plain name to this one.
        writeText(resources + "/Fonts/Antonio[wght].ttf", "font");
        writeText(docs + "/img/a.png", "png-bytes");
        writeText(docs + "/a b.png", "spaced");
        // This file lies outside both served folders. The two "out" links lead to it, so a path
        // without any ".." can still leave its folder, and a check of the path's text alone would
        // miss that.
        writeText(dir / "outside/secret", "secret");
        ::symlink((dir / "outside").c_str(), (resources + "/Viewer/out").c_str());
        ::symlink((dir / "outside").c_str(), (docs + "/out").c_str());
        handler = std::make_shared<VornSchemeHandler>(resources, loop);
    }
    ~SchemeHandlerTest() override { Log::resetForTesting(); }

    std::shared_ptr<Answer> request(const std::string& url, bool keep = true, std::shared_ptr<URLSchemeTask>* out = nullptr) {
        auto answer = std::make_shared<Answer>();
        answer->keep = keep;
        URLSchemeTask::Receiver r;
        r.response = [answer](int status, const URLSchemeTask::Headers& h) {
            answer->status = status;
            answer->headers = h;
        };
        r.data = [answer](const std::string& piece) {
            // Pieces, largest piece and bytes are counted whether or not the body is kept, so a
            // large transfer can be measured without being held in memory.
            ++answer->pieces;
            answer->largestPiece = std::max(answer->largestPiece, piece.size());
            answer->bytes += piece.size();
            if (answer->keep) answer->body += piece;
        };
        r.finish = [answer] { answer->finished = true; };
        auto task = std::make_shared<URLSchemeTask>(url, std::move(r));
        // The caller gets the task before it is served, so that it can stop the request later.
        if (out) *out = task;
        handler->serve(task);
        return answer;
    }
    // Turns the loop once before each look at the flag, so an answer that needs several turns is
    // driven to its end here.
    void settle(const std::shared_ptr<Answer>& answer) {
        eventually([&] {
            loop.runOnce(0.01);
            return answer->finished;
        });
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(SchemeHandlerTest, AnswersForThePageAndTheDocumentFolder) {
    const std::string policy =
        "default-src 'none'; script-src vorn://app; style-src vorn://app 'unsafe-inline'; img-src vorn://doc data:; "
        "font-src vorn://app; media-src vorn://doc; base-uri 'none'; form-action 'none'";
    struct Case {
        std::string url;
        bool withDocument;
        int status;
        std::string body, type, csp;
    };
    const Case cases[] = {
        {"vorn://app/index.html", false, 200, "<!doctype html><p>viewer</p>", "text/html; charset=utf-8", policy},
        {"vorn://app/font/Antonio.ttf", false, 200, "font", "font/ttf", "<none>"},
        {"vorn://app/js/../js/app.js", false, 200, "x", "text/javascript; charset=utf-8", "<none>"},
        {"vorn://app/../p/img/a.png", false, 403, "", "text/plain", "<none>"},
        {"vorn://app/out/secret", false, 403, "", "text/plain", "<none>"},
        {"vorn://app/missing.js", false, 404, "", "text/plain", "<none>"},
        {"vorn://app/js", false, 404, "", "text/plain", "<none>"},
        {"vorn://doc/img/a.png", true, 200, "png-bytes", "image/png", "<none>"},
        {"vorn://doc/a%20b.png", true, 200, "spaced", "image/png", "<none>"},
        {"vorn://doc/../outside/secret", true, 404, "", "text/plain", "<none>"},
        {"vorn://doc/out/secret", true, 404, "", "text/plain", "<none>"},
        {"vorn://doc/img/a.png", false, 404, "", "text/plain", "<none>"},
        {"vorn://other/x", true, 404, "", "text/plain", "<none>"},
        {"vorn:x", true, 400, "", "text/plain", "<none>"},
    };
    for (const auto& c : cases) {
        handler->documentDirectory = c.withDocument ? std::optional<std::string>(docs) : std::nullopt;
        auto answer = request(c.url);
        settle(answer);
        EXPECT_EQ(answer->status, c.status) << c.url;
        EXPECT_EQ(answer->body, c.body) << c.url;
        EXPECT_EQ(answer->header("Content-Type"), c.type) << c.url;
        EXPECT_EQ(answer->header("Content-Security-Policy"), c.csp) << c.url;
        EXPECT_EQ(answer->header("Cache-Control"), "no-store") << c.url;
        // Refusals have an empty body, so they must state a length of 0 rather than leave the
        // header out.
        EXPECT_EQ(answer->header("Content-Length"), std::to_string(c.body.size())) << c.url;
    }
    // Refused requests count here too: after the whole table the handler may hold no task.
    EXPECT_EQ(handler->liveCount(), 0u);
    // The log gives the path as asked for, without the leading slash, and not the place it
    // resolves to.
    EXPECT_NE(log().find("viewer: refused path escape \u2192 ../p/img/a.png"), std::string::npos);
    EXPECT_NE(log().find("viewer: refused path escape \u2192 out/secret"), std::string::npos);
}

TEST_F(SchemeHandlerTest, AGiantFileStreamsInPiecesAndAStoppedRequestGetsNothing) {
    const std::string giant = docs + "/film.mp4";
    {
        int fd = ::open(giant.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // The LL suffix keeps the shift in 64 bits: 2 << 30 is 2147483648, one more than a 32-bit
        // int can hold.
        ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);  // 2 GiB, sparse
        ::close(fd);
    }
    handler->documentDirectory = docs;
    // The body is not kept, or the test itself would hold 2 GiB.
    auto answer = request("vorn://doc/film.mp4", false);
    eventually([&] {
        loop.runOnce(0.001);
        return answer->finished;
    }, 120);
    ASSERT_TRUE(answer->finished);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->header("Content-Length"), std::to_string(2LL << 30));
    EXPECT_EQ(answer->header("Content-Type"), "video/mp4");
    EXPECT_EQ(answer->bytes, 2ull << 30);
    // Together with the byte total this shows that the file was split: 2 GiB arrived and no single
    // piece was larger than pieceSize.
    EXPECT_LE(answer->largestPiece, VornSchemeHandler::pieceSize) << "read a piece at a time";

    std::shared_ptr<URLSchemeTask> task;
    auto stopped = request("vorn://doc/film.mp4", false, &task);
    // The view stops the request before its answer: nothing more arrives.
    task->stop();
    // The task and the handler are told separately. The count is read before the loop turns again,
    // so the handler must let go of the task at once.
    handler->stopTask(task);
    EXPECT_EQ(handler->liveCount(), 0u);
    // These turns give work that was already queued a chance to run, so a late piece or finish
    // would show in the checks below.
    for (int i = 0; i < 50; ++i) loop.runOnce(0.002);
    EXPECT_FALSE(stopped->finished);
    // A piece sent before the stop is allowed, so the bound is the full size and not zero.
    EXPECT_LT(stopped->bytes, 2ull << 30);
}

}  // namespace
}  // namespace vorn::test
