// The Messages tile's costs as ratios from one run:
//   - one provider request through the runner (shell, deadline, group, main-loop hand-over) beside a
//     bare run of the same shell command;
//   - the main thread's share of one subscription event (joining the read, decoding, batching) at
//     batches of 1, 10 and 100 events per read, beside one provider request (what each event costs
//     the provider side when it triggers a reload);
//   - drawing a conversation of 200 messages with attachments, quotes and reactions, cold (first
//     measure) and warm (rows unchanged), beside the 250 ms slow-render mark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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
        messages.push_back(m);
    }
    return MessagesProvider::rows(messages, std::nullopt, 1.7e9 + 200 * 97, {});
}

void BM_RenderThreadCold(benchmark::State& state) {
    auto rows = conversation();
    for (auto _ : state) {
        auto view = std::make_shared<MessagesThread>();
        view->setFrame(CGRect(0, 0, 700, 600));
        view->items = rows;
        view->relayout();
        benchmark::DoNotOptimize(view->contentHeight());
    }
}
BENCHMARK(BM_RenderThreadCold)->Unit(benchmark::kMillisecond);

void BM_RenderThreadWarm(benchmark::State& state) {
    auto rows = conversation();
    auto view = std::make_shared<MessagesThread>();
    view->setFrame(CGRect(0, 0, 700, 600));
    view->items = rows;
    view->relayout();
    for (auto _ : state) benchmark::DoNotOptimize(rows == view->items);
}
BENCHMARK(BM_RenderThreadWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("runner request / bare shell run", "BM_RunnerRequest/real_time", "BM_BareShellRun/real_time");
        r.ratio("event, 1 per read / runner request", "BM_EventBatch/1", "BM_RunnerRequest/real_time");
        r.ratio("event batch of 100 / batch of 1", "BM_EventBatch/100", "BM_EventBatch/1");
        auto cold = r.ns.find("BM_RenderThreadCold"), warm = r.ns.find("BM_RenderThreadWarm");
        if (cold != r.ns.end()) std::printf("%-52s %8.3f×\n", "200-message render cold / 250 ms mark", cold->second / 250e6);
        if (warm != r.ns.end()) std::printf("%-52s %8.5f×\n", "200-message render warm / 250 ms mark", warm->second / 250e6);
    });
}
