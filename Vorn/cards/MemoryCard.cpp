// The memory card: used share and size, the pressure word, a stacked meter of app, wired,
// compressed, cached and free memory, the legends, swap and decompression lines, the verdict and
// the six largest processes. Every metrics sample refreshes it; the process list every fifth
// tick, read off the main thread (a walk over every process) and shown on the tick after it lands.
#include <algorithm>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/cards/CardGeometry.h"
#include "Vorn/cards/MemoryCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/metrics/MemoryPressure.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using K = CardTint::Kind;

// The text of the legend and decompression lines for one sample. `one` and `two` already carry
// fonts and colours and go to the labels as they are; `unpack` is a bare string that view() and
// tick() still have to upper-case and style.
struct Legends {
    AttributedString one, two;
    std::string unpack;
};

// Joins the entries into one styled line. A dim dot goes before each entry except the first, so
// three entries get two dots, as in "APP x · ZERA y · COMP z". Name and value are upper-cased
// together, which also capitalises any unit letters in the value.
AttributedString legend(const std::vector<std::tuple<std::string, std::string, CardTint>>& entries) {
    AttributedString out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out.append("  \u00b7  ", TextAttributes(Theme::display(11), InfoCards::color(CardTint::of(K::text, 0.35)), 1.3));
        const auto& [name, value, tint] = entries[i];
        out.append(UnicodeText::upper(name + " " + value), TextAttributes(Theme::display(11), InfoCards::color(tint), 1.3));
    }
    return out;
}

// Both view() and tick() take their legend text from here, so a card just built and a card being
// refreshed word the same sample alike.
Legends legends(const Metrics::Sample& s) {
    Legends l;
    // The tints come from CardRules::memSliceTint, which layoutSlices() also asks, so a legend
    // entry and the meter segment with the same key share a colour. Changing a key here alone
    // would break that match.
    l.one = legend({{"APP", CardRules::size(s.anonymous), CardRules::memSliceTint("app")},
                    {"ZERA", CardRules::size(s.wired), CardRules::memSliceTint("wired")},
                    {"COMP", CardRules::size(s.compressorOccupied), CardRules::memSliceTint("compressed")}});
    l.two = legend({{"CACHE", CardRules::size(s.fileBacked), CardRules::memSliceTint("cached")},
                    {"FREE", CardRules::size(s.memFree), CardRules::memSliceTint("free")}});
    l.unpack = MemoryPressure::unpackLine(MemoryPressure::Reading::of(s));
    // The stored and occupied sizes are added only when the stored figure is above 16,777,216; at
    // exactly that figure the line stays short.
    if (s.compressorStored > 16'777'216)
        l.unpack += " \u00b7 " + CardRules::size(s.compressorStored) + " IN " + CardRules::size(s.compressorOccupied);
    return l;
}

// Reduces each slice to its key and its fraction. The key names the layer and picks its colour;
// the fraction is later multiplied by the meter's width. The order of this list is the order of
// the segments from left to right, and of memSliceLayers.
std::vector<std::pair<std::string, double>> sliceList(const Metrics::Sample& s) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& slice : MemoryPressure::slices(s.anonymous, s.wired, s.compressorOccupied, s.fileBacked, s.memFree, s.memTotal))
        out.emplace_back(slice.key, slice.fraction);
    return out;
}

// Used by tick() to replace a label's text. Fonts and tints are passed in again because setText
// takes a whole styled string, so they have to match the ones view() gave the same label.
AttributedString plain(const std::string& text, const Font& font, CardTint tint) {
    return AttributedString(UnicodeText::upper(text), TextAttributes(font, InfoCards::color(tint)));
}

}  // namespace

// The landing slot is created once, empty, and shared with the background read. tick()
// dereferences the pointer unchecked, so it must stay non-null for the card's whole life.
MemoryCard::MemoryCard(InfoCards& cards)
    : topLanding_(std::make_shared<std::optional<std::vector<Metrics::ProcMem>>>()), cards_(cards) {}

// Makes one layer per slice inside a rounded track, then leaves positions and colours to
// layoutSlices(), the routine tick() uses as well. The host and the layers are kept in members so
// that later samples can move them without rebuilding the card.
std::shared_ptr<View> MemoryCard::stackedMeter(const std::vector<std::pair<std::string, double>>& slices, const CGRect& frame) {
    auto host = std::make_shared<View>(frame);
    host->setWantsLayer(true);
    host->identifier = "mem.meter";
    auto track = Layer::make();
    track->name = "mem-track";
    track->setFrame(CGRect(0, 0, frame.width(), frame.height()));
    track->cornerRadius = frame.height() / 2;
    // Segments are plain rectangles; clipping them to the track is what gives the first and last
    // their rounded ends.
    track->masksToBounds = true;
    track->backgroundColor = InfoCards::color(CardTint::of(K::text, 0.1));
    host->layer()->addSublayer(track);
    // Layers of an earlier card are dropped first. Left in place they would take the first
    // indexes, and layoutSlices() would move them instead of the new ones.
    memSliceLayers.clear();
    for (const auto& [key, fraction] : slices) {
        auto layer = Layer::make();
        layer->name = "mem-" + key;
        track->addSublayer(layer);
        memSliceLayers.push_back(layer);
    }
    // This has to come before layoutSlices(), which returns at once without a host and takes the
    // width and height from it.
    memMeterHost = host;
    layoutSlices(slices);
    return host;
}

// Places the segments side by side, each starting where the one before it ended. On a meter 200
// wide, fractions 0.25 and 0.5 give a segment from 0 to 50 and one from 50 to 150; whatever the
// fractions leave over shows the bare track.
void MemoryCard::layoutSlices(const std::vector<std::pair<std::string, double>>& slices) {
    if (!memMeterHost) return;
    const double width = memMeterHost->frame().width(), height = memMeterHost->frame().height();
    double x = 0;
    // Slices and layers are paired by index, so the loop stops at the shorter list.
    for (size_t i = 0; i < slices.size() && i < memSliceLayers.size(); ++i) {
        const double w = std::max(slices[i].second * width, 0.0);
        memSliceLayers[i]->setFrame(CGRect(x, 0, w, height));
        memSliceLayers[i]->backgroundColor = InfoCards::color(CardRules::memSliceTint(slices[i].first));
        x += slices[i].second * width;
    }
}

// Builds the card from the last sample and stores every label, layer and row that tick() updates
// later. The height follows from the number of processes read here, so the row count is settled
// until the next build. y counts upwards from the bottom edge: the headline sits near H and each
// later line has a smaller y.
std::shared_ptr<View> MemoryCard::view(double W) {
    memRows.clear();
    const Metrics::Sample s = cards_.sample();
    const auto reading = MemoryPressure::Reading::of(s);
    const std::string word = MemoryPressure::word(reading);
    const CardTint tint = CardRules::memTint(word);
    // This read runs directly, on the calling thread, because the height and the rows depend on
    // its result. Without a reader the list is empty and the card has no process rows.
    const auto top = cards_.readTopMemory ? cards_.readTopMemory(6) : std::vector<Metrics::ProcMem>();
    const Legends l = legends(s);
    const double H = CardRules::memoryHeight(top.size());
    auto view = cards_.card(W, H, "Memory");
    const CardTint dim = CardTint::of(K::text, 0.55);
    memHeadline = InfoCards::label(CardRules::memHeadline(s), Theme::display(15), CardTint::of(K::primary), CGRect(14, H - 52, W - 120, 20));
    memWord = InfoCards::label(word, Theme::display(11), tint, CGRect(W - 106, H - 49, 92, 15), TextAlignment::right);
    view->addSubview(memHeadline);
    view->addSubview(memWord);
    view->addSubview(stackedMeter(sliceList(s), CGRect(14, H - 72, W - 28, 7)));
    memStats1 = std::make_shared<CardLabel>(CGRect(14, H - 94, W - 28, 15));
    memStats1->setText(l.one);
    memStats2 = std::make_shared<CardLabel>(CGRect(14, H - 110, W - 28, 15));
    memStats2->setText(l.two);
    // The swap line borrows the pressure word's tint while the reading counts as thrashing and is
    // dim otherwise; tick() repeats the same choice.
    memSwap = InfoCards::label(UnicodeText::upper(MemoryPressure::swapLine(reading)), Theme::display(11),
                    MemoryPressure::thrashing(reading) ? tint : dim, CGRect(14, H - 126, W - 28, 15));
    memUnpack = InfoCards::label(UnicodeText::upper(l.unpack), Theme::display(11), dim, CGRect(14, H - 142, W - 28, 15));
    memVerdict = InfoCards::label(UnicodeText::upper(MemoryPressure::verdict(reading)), Theme::display(12), tint, CGRect(14, H - 160, W - 28, 16));
    for (auto& v : {memStats1, memStats2, memSwap, memUnpack, memVerdict}) view->addSubview(v);
    double y = H - 182;
    // Bars are drawn relative to the first process, so the list is expected largest first. The
    // floor of 1 keeps the division below away from zero.
    const double reference = top.empty() ? 1 : std::max(top.front().bytes, 1.0);
    for (const auto& proc : top) {
        MemRow row;
        row.name = InfoCards::label(UnicodeText::upper(proc.name), Theme::display(12), CardTint::of(K::text), CGRect(14, y, W - 118, 16));
        row.value = InfoCards::label(CardRules::size(proc.bytes), Theme::display(12), CardTint::accentAt(1), CGRect(W - 104, y, 90, 16),
                          TextAlignment::right);
        auto host = std::make_shared<View>(CGRect(14, y - 10, W - 28, 5));
        host->setWantsLayer(true);
        row.bar = Layer::make();
        // With W at 300 the full bar is 272 wide: if the first process holds 800 and the second
        // 200, their bars are 272 and 68. The minimum of 3 keeps a very small process visible.
        row.bar->setFrame(CGRect(0, 0, std::max((W - 28) * proc.bytes / reference, 3.0), 5));
        row.bar->cornerRadius = 2.5;
        row.bar->backgroundColor = InfoCards::color(CardTint::accentAt(1, 0.85));
        host->layer()->addSublayer(row.bar);
        view->addSubview(row.name);
        view->addSubview(row.value);
        view->addSubview(host);
        memRows.push_back(row);
        y -= 30;
    }
    return view;
}

// Does nothing unless this card is the one showing and a metrics source is set. It then refreshes
// the texts and the meter, shows process rows that have landed, and on every fifth counted tick
// starts a new read.
void MemoryCard::tick() {
    if (cards_.showing() != "mem" || !cards_.metrics) return;
    const Metrics::Sample s = cards_.metrics();
    const auto reading = MemoryPressure::Reading::of(s);
    const std::string word = MemoryPressure::word(reading);
    const CardTint tint = CardRules::memTint(word);
    const Legends l = legends(s);
    const CardTint dim = CardTint::of(K::text, 0.55);
    if (memHeadline) memHeadline->setText(plain(CardRules::memHeadline(s), Theme::display(15), CardTint::of(K::primary)));
    if (memWord) memWord->setText(plain(word, Theme::display(11), tint));
    if (memStats1) memStats1->setText(l.one);
    if (memStats2) memStats2->setText(l.two);
    if (memSwap)
        memSwap->setText(plain(MemoryPressure::swapLine(reading), Theme::display(11), MemoryPressure::thrashing(reading) ? tint : dim));
    if (memUnpack) memUnpack->setText(plain(l.unpack, Theme::display(11), dim));
    if (memVerdict) memVerdict->setText(plain(MemoryPressure::verdict(reading), Theme::display(12), tint));
    const auto slices = sliceList(s);
    // Without exactly one layer per slice the pairing by index would not hold, so on a mismatch
    // the meter keeps its last state.
    if (memMeterHost && memMeterHost->frame().width() > 0 && memSliceLayers.size() == slices.size()) {
        Transaction::Scope still(true);
        layoutSlices(slices);
        memMeterHost->setNeedsDisplay();
    }
    // Counts only ticks that got past the first check. A read started on tick 5 can be shown on
    // tick 6 at the earliest, since landed rows are looked for before a new read is started.
    ++memTick;
    // Rows read on an earlier tick land now.
    if (*topLanding_ && !memRows.empty()) {
        const auto top = std::move(**topLanding_);
        // Moving the vector out leaves the optional engaged, so it has to be reset; otherwise the
        // next tick would take an emptied list for a new result.
        topLanding_->reset();
        const double reference = top.empty() ? 1 : std::max(top.front().bytes, 1.0);
        Transaction::Scope still(true);
        // Rows are neither added nor removed here, because the card's height was fixed when it was
        // built; only the pairs present in both lists are rewritten.
        for (size_t i = 0; i < memRows.size() && i < top.size(); ++i) {
            MemRow& row = memRows[i];
            row.name->setText(plain(top[i].name, Theme::display(12), CardTint::of(K::text)));
            row.value->setText(plain(CardRules::size(top[i].bytes), Theme::display(12), CardTint::accentAt(1)));
            // The superlayer belongs to the row's host view, which is W - 28 wide, so the full bar
            // width is recovered without knowing W. A bar with no superlayer falls back to the
            // minimum width.
            const double width = row.bar->superlayer() ? row.bar->superlayer()->bounds.width() : 0;
            row.bar->setFrame(CGRect(0, 0, std::max(width * top[i].bytes / reference, 3.0), 5));
        }
    }
    // topReading_ keeps a slow walk from overlapping with a second one.
    if (memTick % 5 != 0 || memRows.empty() || topReading_ || !cards_.readTopMemory) return;
    // The walk over every process runs off the main thread; its rows land for the next tick.
    topReading_ = true;
    // The read must not keep the cards alive, hence the weak pointer. It needs InfoCards to be
    // owned by a shared_ptr: if the lock failed on a live card, topReading_ would stay true and no
    // further read would start.
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    // The worker gets its own hold on the slot and its own copy of the reader, so it never reaches
    // through `this` or cards_, either of which may be gone by the time it runs.
    auto landing = topLanding_;
    auto read = cards_.readTopMemory;
    const int count = int(memRows.size());
    RunLoop::Poster poster = RunLoop::main().poster();
    Background::run("vorn.cards.topmemory", [weak, landing, read, count, poster] {
        auto rows = std::make_shared<std::vector<Metrics::ProcMem>>(read(count));
        // The result is posted back so that the slot and topReading_ are touched on the main
        // thread only; that is why neither has a lock.
        poster.post([weak, landing, rows] {
            *landing = std::move(*rows);
            if (auto self = weak.lock()) self->memoryCard.topReading_ = false;
        });
    });
}

}  // namespace vorn
