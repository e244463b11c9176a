// Throughput of the holder's protocol library: frame decoding of a mixed stream fed in chunks of
// 1 B, 4 KiB and 64 KiB, alone and against memcpy of the same chunks; one 16 or 64 MiB frame fed in
// 4 KiB chunks against the plain copy of the same bytes into a buffer of the final size (the decoder
// should come close to it); frame encoding (the
// header written beside an output payload, and whole JSON frames); and event lines for 50-byte text
// deltas written and read per second.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <nlohmann/json.hpp>

#include "quon-zera/EventLine.h"
#include "quon-zera/FrameDecoder.h"
#include "quon-zera/HolderFrame.h"
#include "quon-zera/RecordEntry.h"

namespace {

constexpr std::uint32_t kMaxPayload = 0xFFFFFFFF;

void append_frame(std::vector<std::uint8_t>& out, std::uint8_t kind, std::size_t size, std::mt19937& random) {
    const auto header = quon::encode_frame_header(kind, static_cast<std::uint32_t>(size));
    out.insert(out.end(), header.begin(), header.end());
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(random()));
}

// Terminal output of all sizes, event lines, JSON replies and keystrokes, as a session carries them.
std::vector<std::uint8_t> mixed_stream(std::size_t total) {
    std::mt19937 random(42);
    std::vector<std::uint8_t> out;
    out.reserve(total + 70000);
    while (out.size() < total) {
        switch (random() % 4) {
        case 0: append_frame(out, 'o', 1 + random() % 16384, random); break;
        case 1: append_frame(out, 'e', 120 + random() % 200, random); break;
        case 2: append_frame(out, 'j', 40 + random() % 300, random); break;
        default: append_frame(out, 'i', 1 + random() % 8, random); break;
        }
    }
    return out;
}

void BM_DecodeMixedStream(benchmark::State& state) {
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    const auto stream = mixed_stream(chunk == 1 ? (1u << 20) : (8u << 20));
    std::size_t frames = 0;
    for (auto _ : state) {
        quon::FrameDecoder decoder(kMaxPayload);
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const auto got = decoder.feed(std::span(stream).subspan(pos, std::min(chunk, stream.size() - pos)));
            frames += got.frames.size();
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeMixedStream)->Arg(1)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The decoder against memcpy of the same stream in the same chunks into a warm buffer, alternated
// round by round so that both meet the same load: each iteration times one decoding pass, then one
// copying pass, on this thread's CPU clock (a busy machine takes the processor away mid-pass). The counters are decoding's rate over memcpy's (1 is memcpy's speed): the median of
// the rounds, and the lowest and highest round.
double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_DecodeAgainstMemcpy(benchmark::State& state) {
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    const auto stream = mixed_stream(chunk == 1 ? (1u << 20) : (8u << 20));
    std::vector<std::uint8_t> copy(stream.size());
    std::vector<double> ratios;
    std::size_t frames = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        quon::FrameDecoder decoder(kMaxPayload);
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const auto got = decoder.feed(std::span(stream).subspan(pos, std::min(chunk, stream.size() - pos)));
            frames += got.frames.size();
        }
        benchmark::DoNotOptimize(frames);
        const double decoded = threadSeconds();
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const std::size_t take = std::min(chunk, stream.size() - pos);
            std::memcpy(copy.data() + pos, stream.data() + pos, take);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(copy.data());
        const double copied = threadSeconds();
        ratios.push_back((copied - decoded) / (decoded - start));
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["rate_vs_memcpy"] = ratios[ratios.size() / 2];
    state.counters["lowest"] = ratios.front();
    state.counters["highest"] = ratios.back();
    state.counters["rounds"] = static_cast<double>(ratios.size());
}
BENCHMARK(BM_DecodeAgainstMemcpy)->Arg(1)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DecodeHugeFrameIn4KiBChunks(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> stream;
    append_frame(stream, 'o', static_cast<std::size_t>(state.range(0)) << 20, random);
    for (auto _ : state) {
        quon::FrameDecoder decoder(kMaxPayload);
        std::size_t frames = 0;
        for (std::size_t pos = 0; pos < stream.size(); pos += 4096)
            frames += decoder.feed(std::span(stream).subspan(pos, std::min<std::size_t>(4096, stream.size() - pos)))
                          .frames.size();
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeHugeFrameIn4KiBChunks)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The floor for the case above: the same 4 KiB chunks copied into a fresh buffer of the final size,
// no decoding. On machines where first-touch page faults are expensive both are dominated by them.
void BM_CopyOnlyBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> stream((static_cast<std::size_t>(state.range(0)) << 20) + 5, 'x');
    for (auto _ : state) {
        std::vector<std::uint8_t> copy;
        copy.reserve(stream.size());
        for (std::size_t pos = 0; pos < stream.size(); pos += 4096) {
            const auto chunk = std::span(stream).subspan(pos, std::min<std::size_t>(4096, stream.size() - pos));
            copy.insert(copy.end(), chunk.begin(), chunk.end());
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_CopyOnlyBaseline)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The header of an output frame, as the holder writes it beside each chunk of terminal output.
void BM_EncodeFrameHeader(benchmark::State& state) {
    std::uint32_t length = 0;
    for (auto _ : state) {
        auto header = quon::encode_frame_header(quon::frame_kind::output, ++length);
        benchmark::DoNotOptimize(header.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeFrameHeader);

// A status frame of the size the holder broadcasts to its viewers.
void BM_EncodeJsonFrame(benchmark::State& state) {
    nlohmann::json status = {{"boot_id", "0f5c2e1d-6a7b-4c8d-9e0f-1a2b3c4d5e6f"},
                             {"bytes_per_sec", 123456},
                             {"cols", 120},
                             {"command", {"/bin/bash", "-l"}},
                             {"created_at", 1765700000.125},
                             {"crew", "default"},
                             {"cwd", "/home/user/project"},
                             {"id", "4f2a9c01"},
                             {"lane", "raw"},
                             {"last_output_at", 1765700100.5},
                             {"pid", 4242},
                             {"rows", 36},
                             {"schema", 1},
                             {"signals", {9, 777}},
                             {"state", "working"},
                             {"viewers", 2}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto frame = quon::encode_json_frame(status);
        bytes += frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodeJsonFrame);

quon::RecordEntry text_delta_entry() {
    return quon::RecordEntry{2, "2026-01-01T00:00:00.123Z", "4f2a9c01",
                             quon::AssistantText{"The quick brown fox jumps over the lazy dog, again."}};
}

void BM_WriteEventLine(benchmark::State& state) {
    const auto entry = text_delta_entry();
    std::uint64_t seq = 0;
    for (auto _ : state) {
        auto line = quon::write_event_line(entry, quon::LaneKeys{"claude", std::nullopt, ++seq});
        benchmark::DoNotOptimize(line.text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteEventLine);

void BM_ReadEventLine(benchmark::State& state) {
    const auto line = quon::write_event_line(text_delta_entry(), quon::LaneKeys{"claude", std::nullopt, 1}).text;
    for (auto _ : state) {
        auto entry = quon::parse_record_entry(line);
        benchmark::DoNotOptimize(entry);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadEventLine);

}  // namespace
