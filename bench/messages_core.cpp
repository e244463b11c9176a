// Messages core against the cheapest pass over the same input, so the ratios say what the rules cost:
//   - chatLooksSecret (run on every keystroke of the reply field) at 500 B, 10 KB and 1 MB of chat
//     text, beside one ICU word-break pass over the same text;
//   - SpellShield.protectedRanges on a 5 KB reply, and SpellShield.update over 200 messages of 1 KB;
//   - URLCard.parse on a 512 KiB ordinary page and on pages of unclosed <title and <meta tags,
//     beside a plain byte scan of the page;
//   - the threads answer of 10,000 conversations, beside the bare JSON parse of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "bench/RatioReporter.h"
#include "VornCore/messages/MessagesProvider.h"
#include "VornCore/messages/SpellShield.h"
#include "VornCore/messages/URLCard.h"
#include "VornCore/text/SecretSniff.h"

namespace {

using namespace vorn;

// Chat prose with the usual long words: links, addresses, dates, amounts, file names.
std::string chat(std::size_t size) {
    // The sentence is 161 bytes of plain ASCII, so bytes, characters and UTF-16 units count the
    // same wherever this text is used.
    const std::string sentence =
        "Meet at 10:30am by the station, bring report-2024.pdf and $1,250.00; details at "
        "https://example.com/plan?id=42 or mail jo.smith@example.org. See you 2026-05-01! ";
    std::string out;
    while (out.size() < size) out += sentence;
    // Cuts to the exact size, usually inside a sentence: for 500 bytes, four copies make 644, and
    // the fourth is cut after 17 bytes. A cut can't split a character as long as the sentence
    // stays ASCII.
    out.resize(size);
    return out;
}

std::u16string utf16(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // The length is passed because ICU's buffer need not end in a zero, and the copy outlives the
    // local string.
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

void BM_ChatLooksSecret(benchmark::State& state) {
    std::string text = chat(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SecretSniff::chatLooksSecret(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ChatLooksSecret)->Arg(500)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_WordBreakPass(benchmark::State& state) {
    std::string text = chat(static_cast<std::size_t>(state.range(0)));
    UErrorCode status = U_ZERO_ERROR;
    // The iterator is built once, outside the timing; the conversion from UTF-8 stays inside the
    // loop, so each pass starts from the same bytes that chatLooksSecret gets.
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    for (auto _ : state) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
        words->setText(u);
        int32_t count = 0;
        // Counts boundaries, the one at 0 included, not words: "a b" gives 0, 1, 2 and 3, so 4.
        for (int32_t b = words->first(); b != icu::BreakIterator::DONE; b = words->next()) ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WordBreakPass)->Arg(500)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_ProtectedRanges5KB(benchmark::State& state) {
    SpellShield shield;
    // No thread and no messages are given, so the figure holds no terms gathered from a
    // conversation; the one name added is the ignored word below.
    shield.update("c", nullptr, {});
    shield.ignore("Quillon");
    // The tail follows the cut at 5000 bytes, so it is whole: 44 more units, 5044 in all.
    // Conversion happens before the loop and isn't timed.
    std::u16string reply = utf16(chat(5000) + " `code span` Quillon snake_case v2.1 @handle");
    for (auto _ : state) benchmark::DoNotOptimize(shield.protectedRanges(reply));
}
BENCHMARK(BM_ProtectedRanges5KB)->Unit(benchmark::kMicrosecond);

void BM_ProtectedRangesUnclosedBackticks(benchmark::State& state) {
    SpellShield shield;
    shield.update("c", nullptr, {});
    std::string hostile;
    while (hostile.size() < 5000) hostile += "``` word ";
    // 556 copies of 9 bytes make 5004 units, close to the ordinary reply's 5044. Matching that
    // searched the rest of the text again from each run of backticks would grow with the square of
    // the length and show in the ratio of the two.
    std::u16string reply = utf16(hostile);
    for (auto _ : state) benchmark::DoNotOptimize(shield.protectedRanges(reply));
}
BENCHMARK(BM_ProtectedRangesUnclosedBackticks)->Unit(benchmark::kMicrosecond);

void BM_SpellShieldUpdate200x1KB(benchmark::State& state) {
    std::vector<MessagesProvider::Message> messages(200);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The number makes the last word of each message different, Brixby0 to Brixby199, while
        // Quillon repeats in all 200.
        messages[i].text = chat(1000) + " Quillon Brixby" + std::to_string(i);
        messages[i].sender = MessagesProvider::Sender{"Ann Lee", {}, {}, {}};
    }
    MessagesProvider::Thread thread;
    thread.name = "Weekend plans";
    for (auto _ : state) {
        // A new shield each pass, so no pass finds terms left by the one before; its construction
        // and destruction are timed too.
        SpellShield shield;
        shield.update("c", &thread, messages);
        benchmark::DoNotOptimize(shield.contextTerms().size());
    }
}
BENCHMARK(BM_SpellShieldUpdate200x1KB)->Unit(benchmark::kMillisecond);

std::string page(const std::string& kind) {
    std::string out;
    if (kind == "ordinary") {
        out = "<html><head><title>An ordinary page</title>"
              "<meta property=\"og:title\" content=\"Ordinary &amp; plain\">"
              "<meta name=\"description\" content=\"A page of the usual size.\">"
              "<meta property=\"og:image\" content=\"/img/card.png\"></head><body>";
        while (out.size() < 524288) out += "<p>Some text of the page, <a href=\"/x\">a link</a> and more.</p>\n";
    } else {
        // Neither unit holds a '>', so no tag ever closes. The page has 74,898 whole title
        // openings or 40,329 whole meta openings, and a parser that looked to the end of the page
        // from each would be quadratic.
        const std::string unit = kind == "title" ? "<title " : "<meta name=x ";
        while (out.size() < 524288) out += unit;
    }
    // Every kind gets the same length, which lets one byte scan stand beside all three; the
    // ordinary page therefore ends without closing its body.
    out.resize(524288);
    return out;
}

void BM_URLCardParse(benchmark::State& state, const std::string& kind) {
    std::string html = page(kind);
    for (auto _ : state) benchmark::DoNotOptimize(URLCard::parse(html));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
// The second argument becomes part of the benchmark's name, as in BM_URLCardParse/ordinary, and
// main looks it up by that text; the string after it picks the page.
BENCHMARK_CAPTURE(BM_URLCardParse, ordinary, std::string("ordinary"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_URLCardParse, unclosedTitles, std::string("title"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_URLCardParse, unclosedMetas, std::string("meta"))->Unit(benchmark::kMicrosecond);

void BM_PageByteScan(benchmark::State& state) {
    std::string html = page("ordinary");
    for (auto _ : state) benchmark::DoNotOptimize(std::count(html.begin(), html.end(), '<'));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
BENCHMARK(BM_PageByteScan)->Unit(benchmark::kMicrosecond);

std::string threadsAnswer() {
    nlohmann::json list = nlohmann::json::array();
    // A braced list of pairs led by strings becomes a JSON object, while a list of plain strings,
    // such as the capabilities, becomes an array. The times repeat every 977 rows, so rows 0 and
    // 977 tie.
    for (int i = 0; i < 10000; ++i)
        list.push_back({{"id", "t" + std::to_string(i)}, {"name", "Person " + std::to_string(i)},
                        {"handle", "+1555" + std::to_string(1000000 + i)}, {"last_ts", 1.7e9 + i % 977},
                        {"last_text_preview", "See you at the station tomorrow"}, {"can_reply", true},
                        {"last_dir", i % 2 ? "in" : "out"}, {"avatar_color", "#A1B2C3"}, {"source", "sms"},
                        {"capabilities", {"upload", "reactions"}}, {"members", {"Ann", "Bo"}}, {"seen_ts", 1.7e9}});
    return nlohmann::json{{"v", 1}, {"threads", list}, {"status", {{"healthy", true}}}}.dump();
}

void BM_ThreadsDecode10k(benchmark::State& state) {
    std::string answer = threadsAnswer();
    for (auto _ : state) benchmark::DoNotOptimize(MessagesProvider::threads(answer));
}
BENCHMARK(BM_ThreadsDecode10k)->Unit(benchmark::kMillisecond);

void BM_ThreadsBareParse10k(benchmark::State& state) {
    std::string answer = threadsAnswer();
    // No callback and no exceptions: bad JSON would give a discarded value instead of a throw.
    // Freeing the parsed tree is part of the timed pass.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(answer, nullptr, false));
}
BENCHMARK(BM_ThreadsBareParse10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // The sizes are text because they complete the registered names; they must match the Arg
        // values above.
        for (const char* size : {"500", "10000", "1000000"})
            r.ratio(std::string("chatLooksSecret / word-break pass, ") + size + " B", std::string("BM_ChatLooksSecret/") + size,
                    std::string("BM_WordBreakPass/") + size);
        // The reply is about half the length of the word-break text, so a ratio of 1 means about
        // twice the cost per byte.
        r.ratio("protectedRanges 5 KB / word-break pass 10 KB", "BM_ProtectedRanges5KB", "BM_WordBreakPass/10000");
        r.ratio("protectedRanges unclosed backticks / ordinary", "BM_ProtectedRangesUnclosedBackticks",
                "BM_ProtectedRanges5KB");
        r.ratio("URLCard.parse ordinary 512 KiB / byte scan", "BM_URLCardParse/ordinary", "BM_PageByteScan");
        r.ratio("URLCard.parse unclosed <title / byte scan", "BM_URLCardParse/unclosedTitles", "BM_PageByteScan");
        r.ratio("URLCard.parse unclosed <meta / byte scan", "BM_URLCardParse/unclosedMetas", "BM_PageByteScan");
        r.ratio("threads decode 10,000 / bare JSON parse", "BM_ThreadsDecode10k", "BM_ThreadsBareParse10k");
    });
}
