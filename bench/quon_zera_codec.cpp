// Throughput of the holder's protocol library: frame decoding of a mixed stream fed in chunks of
// 1 B, 4 KiB and 64 KiB (and one 64 MiB frame in 4 KiB chunks, which must stay linear), and event
// lines for 50-byte text deltas written and read per second.
#include <benchmark/benchmark.h>

#include <random>

#include "quon-zera/EventLine.h"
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
        std::vector<std::uint8_t> pending;
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const auto got = quon::decode_frames(
                pending, std::span(stream).subspan(pos, std::min(chunk, stream.size() - pos)), kMaxPayload);
            frames += got.frames.size();
        }
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeMixedStream)->Arg(1)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_DecodeHugeFrameIn4KiBChunks(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> stream;
    append_frame(stream, 'o', static_cast<std::size_t>(state.range(0)) << 20, random);
    for (auto _ : state) {
        std::vector<std::uint8_t> pending;
        std::size_t frames = 0;
        for (std::size_t pos = 0; pos < stream.size(); pos += 4096) {
            frames += quon::decode_frames(pending, std::span(stream).subspan(pos, std::min<std::size_t>(4096, stream.size() - pos)),
                                          kMaxPayload)
                          .frames.size();
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_DecodeHugeFrameIn4KiBChunks)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The floor for the case above: only appending the same chunks to a growing buffer, no decoding.
// On machines where first-touch page faults are expensive both are dominated by them.
void BM_AppendOnlyBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> stream((static_cast<std::size_t>(state.range(0)) << 20) + 5, 'x');
    for (auto _ : state) {
        std::vector<std::uint8_t> pending;
        for (std::size_t pos = 0; pos < stream.size(); pos += 4096) {
            const auto chunk = std::span(stream).subspan(pos, std::min<std::size_t>(4096, stream.size() - pos));
            pending.insert(pending.end(), chunk.begin(), chunk.end());
        }
        benchmark::DoNotOptimize(pending.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AppendOnlyBaseline)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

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
