// The Messages tile's costs as ratios from one run:
//   - one provider request through the runner (shell, deadline, group, main-loop hand-over) beside a
//     bare run of the same shell command;
//   - the main thread's share of one subscription event (joining the read, decoding, batching) at
//     batches of 1, 10 and 100 events per read, beside one provider request (what each event costs
//     the provider side when it triggers a reload);
//   - laying out a conversation of 200 messages with picture and video blocks, link cards, quotes and
//     reactions, cold (first measure) and warm (heights cached), and drawing it, beside the 250 ms
//     slow-render mark;
//   - the main thread's stall while a 100 MiB file is staged into the outbox, beside a plain copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/files/Paths.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "Vorn/tiles/messages/MessagesTile.h"

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Vorn/tiles/messages/MessagesRunner.h"
#include "Vorn/tiles/messages/MessagesThread.h"
#include "VornCore/messages/SubscriptionBatch.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

void BM_RunnerRequest(benchmark::State& state) {
    MessagesRunner runner("printf '{\"v\":1}'");
    for (auto _ : state) {
        bool done = false;
        runner.call({"threads"}, std::nullopt, 15, [&](std::int32_t, std::string) { done = true; });
        while (!done) RunLoop::main().runOnce(0.01);
    }
}
BENCHMARK(BM_RunnerRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareShellRun(benchmark::State& state) {
    ProcessSpec spec;
    spec.argv = {"/bin/sh", "-c", "printf '{\"v\":1}' \"$@\"", "vorn-messages", "threads"};
    for (auto _ : state) benchmark::DoNotOptimize(ChildProcess::runSync(spec));
}
BENCHMARK(BM_BareShellRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EventBatch(benchmark::State& state) {
    const std::string line = "{\"v\":1,\"event\":\"new_message\",\"thread\":\"sms/4242\"}\n";
    std::string chunk;
    for (int i = 0; i < state.range(0); ++i) chunk += line;
    SubscriptionBatch reader;
    for (auto _ : state) {
        // Cut in the middle of a line, as a pipe read may.
        benchmark::DoNotOptimize(reader.take(std::string_view(chunk).substr(0, chunk.size() - 7)));
        benchmark::DoNotOptimize(reader.take(std::string_view(chunk).substr(chunk.size() - 7)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventBatch)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A 1200 × 800 picture in the temporary folder, made once.
const std::string& picturePath() {
    static const std::string path = [] {
        const std::string p = std::filesystem::temp_directory_path().string() + "/vorn-bench-picture.png";
        std::ofstream(p, std::ios::binary) << Bitmap(1200, 800).pngData().value();
        return p;
    }();
    return path;
}

std::shared_ptr<MessagesThread> threadView(const std::vector<MessagesProvider::ThreadRow>& rows) {
    auto view = std::make_shared<MessagesThread>();
    view->setFrame(CGRect(0, 0, 700, 600));
    view->items = rows;
    view->cardFor = [](const std::string& url) -> std::optional<URLCard::Card> {
        return URLCard::Card{url, "example.com", "A story worth reading, with a title long enough to wrap", "", "Example",
                             picturePath()};
    };
    return view;
}

std::vector<MessagesProvider::ThreadRow> conversation() {
    std::vector<MessagesProvider::Message> messages;
    for (int i = 0; i < 200; ++i) {
        MessagesProvider::Message m;
        m.id = "m" + std::to_string(i);
        m.dir = i % 3 ? MessagesProvider::Message::Direction::inbound : MessagesProvider::Message::Direction::outbound;
        m.ts = 1.7e9 + i * 97;
        m.text = std::string("Message number ") + std::to_string(i) + " with some words that wrap across a line or two.";
        m.sender = MessagesProvider::Sender{"Ann Lee", {}, {}, {}};
        if (i % 5 == 0) m.mediaCount = 2;
        if (i % 7 == 0) m.replyTo = MessagesProvider::ReplyRef{"m1", "an earlier line", false};
        if (i % 4 == 0) m.reactions = {{"👍", 2, true, {}}, {"😂", 1, false, {}}};
        if (i % 6 == 0) {
            MessagesProvider::Media picture;
            picture.kind = i % 12 ? MessagesProvider::Media::Kind::image : MessagesProvider::Media::Kind::video;
            picture.id = "media-" + std::to_string(i);
            picture.path = picturePath();
            picture.w = 1200;
            picture.h = 800;
            m.media.push_back(picture);
        }
        if (i % 8 == 0) m.text += " https://example.com/story/" + std::to_string(i);
        messages.push_back(m);
    }
    return MessagesProvider::rows(messages, std::nullopt, 1.7e9 + 200 * 97, {});
}

void BM_RenderThreadCold(benchmark::State& state) {
    auto rows = conversation();
    for (auto _ : state) {
        auto view = threadView(rows);
        view->relayout();
        benchmark::DoNotOptimize(view->contentHeight());
    }
}
BENCHMARK(BM_RenderThreadCold)->Unit(benchmark::kMillisecond);

void BM_RenderThreadWarm(benchmark::State& state) {
    auto rows = conversation();
    auto view = threadView(rows);
    view->relayout();
    for (auto _ : state) {
        view->relayout();
        benchmark::DoNotOptimize(view->contentHeight());
    }
}
BENCHMARK(BM_RenderThreadWarm)->Unit(benchmark::kMillisecond);

// One frame of the visible part, thumbnails decoded.
void BM_DrawThread(benchmark::State& state) {
    auto view = threadView(conversation());
    view->relayout();
    view->scrollToLatest();
    Bitmap target(700, 600);
    for (int i = 0; i < 50; ++i) {
        GraphicsContext warm(target);
        view->draw(warm, view->bounds());
        RunLoop::main().runOnce(0.01);
    }
    for (auto _ : state) {
        GraphicsContext ctx(target);
        view->draw(ctx, view->bounds());
    }
}
BENCHMARK(BM_DrawThread)->Unit(benchmark::kMillisecond);

const std::string& bigFile() {
    static const std::string path = [] {
        const std::string p = std::filesystem::temp_directory_path().string() + "/vorn-bench-100mib.bin";
        std::ofstream out(p, std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) out << block;
        return p;
    }();
    return path;
}

void BM_StageFile(benchmark::State& state) {
    auto tile = std::make_shared<MessagesTile>("true");
    for (auto _ : state) {
        tile->stageFile(bigFile());
        state.PauseTiming();
        tile->unstage(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StageFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
    const std::string copy = bigFile() + ".copy";
    for (auto _ : state) {
        std::filesystem::copy_file(bigFile(), copy, std::filesystem::copy_options::overwrite_existing);
        state.PauseTiming();
        std::filesystem::remove(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The outbox and the caches go to a folder of the run's own, never the user's.
    char home[] = "/tmp/vorn-bench-home-XXXXXX";
    if (::mkdtemp(home)) ::setenv("HOME", home, 1);
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("runner request / bare shell run", "BM_RunnerRequest/real_time", "BM_BareShellRun/real_time");
        r.ratio("event, 1 per read / runner request", "BM_EventBatch/1", "BM_RunnerRequest/real_time");
        r.ratio("event batch of 100 / batch of 1", "BM_EventBatch/100", "BM_EventBatch/1");
        auto cold = r.ns.find("BM_RenderThreadCold"), warm = r.ns.find("BM_RenderThreadWarm");
        if (cold != r.ns.end()) std::printf("%-52s %8.3f×\n", "200-message render cold / 250 ms mark", cold->second / 250e6);
        if (warm != r.ns.end()) std::printf("%-52s %8.5f×\n", "200-message render warm / 250 ms mark", warm->second / 250e6);
        auto draw = r.ns.find("BM_DrawThread");
        if (draw != r.ns.end()) std::printf("%-52s %8.5f×\n", "one frame of the conversation / 250 ms mark", draw->second / 250e6);
        r.ratio("staging 100 MiB (main thread) / plain copy", "BM_StageFile/real_time", "BM_PlainCopy/real_time");
    });
}
