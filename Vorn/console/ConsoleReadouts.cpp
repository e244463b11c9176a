// The read-outs: weather, AI usage and the metrics sample painted on the bar widgets and on the
// ambient instruments that exist. Widgets switched off are painted too (they wait off screen).
#include <cmath>

#include "Platform/graphics/LayerChanges.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleReadouts.h"
#include "Vorn/console/ConsoleAmbient.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/metrics/MemoryPressure.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
const Color kAmber = Color::rgb(1.0, 0.8, 0.0);
// More read-out layers than a console has at once: the memo holds dropped layers too.
constexpr size_t kReadoutMemo = 24;

AttributedString readout(const std::string& text, double size, const Color& colour) {
    return AttributedString(UnicodeText::upper(text), TextAttributes{Theme::display(size), colour, 0.12 * size});
}
AttributedString cassette(const std::string& text, const Color& colour) {
    return AttributedString(UnicodeText::upper(text),
                            TextAttributes{Font::monospacedSystem(12, Font::Weight::medium), colour, 0.6});
}
Color inkOn(const Color& fill) { return toColor(Theme::ink(toSRGB(fill))); }
Color accent(int n) { return toColor(Theme::accent(n)); }
Color paletteText() { return toColor(Theme::palette().text); }
Color paletteAlert() { return toColor(Theme::palette().alert); }

Color levelColour(ReadoutText::Level level, const Color& normal) {
    switch (level) {
        case ReadoutText::Level::alert: return paletteAlert();
        case ReadoutText::Level::amber: return kAmber;
        default: return normal;
    }
}

void show(const std::shared_ptr<TextLayer>& layer, AttributedString text) {
    if (layer) layer->attributedString = std::move(text);
}
}  // namespace

namespace {
// A bar pill's text as built (not upper-cased) on the pill's accent, or in the cassette style.
void showPillText(const std::shared_ptr<TextLayer>& layer, const std::string& text, int pillAccent) {
    Transaction::Scope quiet(true);
    if (Theme::cassette) show(layer, cassette(text, paletteText()));
    else show(layer, AttributedString(text, TextAttributes{Theme::display(15), inkOn(accent(pillAccent)), 1.2}));
}
}  // namespace

void ConsoleReadouts::updateWeather(const std::optional<Weather::Snapshot>& weather) {
    s.lastWeather = weather;
    showPillText(s.wxText, ReadoutText::weather(weather), 2);
}

void ConsoleReadouts::updateAI(const std::optional<std::string>& headline) {
    s.lastAI = headline;
    showPillText(s.aiText, ReadoutText::ai(headline), 1);
}

void ConsoleReadouts::showReadout(const std::shared_ptr<TextLayer>& layer, const std::string& text, double size,
                                const Color& colour, bool cassetteStyle) {
    if (!layer) return;
    // Laying out the upper-cased text in its face is most of a read-out's cost, and most samples
    // leave most texts as they were: the figure is compared as shown, not as measured.
    auto& memo = s.shownReadouts;
    auto it = memo.find(layer.get());
    if (it != memo.end() && it->second.text == text && it->second.size == size && it->second.colour == colour &&
        it->second.cassette == cassetteStyle && layer->attributedString == it->second.shown)
        return;
    // Entries of layers a rebuild dropped go with the next rebuild's first texts.
    if (it == memo.end() && memo.size() >= kReadoutMemo) memo.clear();
    AttributedString made = cassetteStyle ? cassette(text, colour) : readout(text, size, colour);
    layer->attributedString = made;
    memo[layer.get()] = State::ShownReadout{text, size, colour, cassetteStyle, std::move(made)};
}

ConsoleWindow::ShownReadouts ConsoleReadouts::shownReadouts() const {
    ConsoleWindow::ShownReadouts shown;
    if (!console_.isVisible()) return shown;
    // A bar widget that is not on the bar keeps a zero rectangle.
    shown.cpu = !s.cpuRect.isEmpty();
    shown.memory = !s.memRect.isEmpty();
    shown.wifi = !s.wfRect.isEmpty();
    shown.disk = !s.ssdRect.isEmpty();
    shown.temperature = !s.tempRect.isEmpty();
    // The ambient panel: the sensors face's core bars and MEM bar, and the Wi-Fi row of both faces.
    if (s.ambient && !s.ambient->hidden && s.ambient->superlayer()) {
        const bool sensors = !s.coreBars.empty();
        shown.cpu = shown.cpu || sensors;
        shown.memory = shown.memory || sensors;
        shown.wifi = shown.wifi || !s.wifiSegs.empty();
    }
    return shown;
}

void ConsoleReadouts::updateMetrics(const Metrics::Sample& sample) {
    s.lastSample = sample;
    // The sensors face was built for another number of cores than the loads now read: built again
    // (which paints this sample).
    if (!sample.cores.empty() && !s.coreBars.empty() && s.coreBars.size() != sample.cores.size() &&
        s.ambientRect != CGRect()) {
        const CGRect rect = s.ambientRect;
        s.ambientRect = CGRect();
        console_.ambient().layoutAmbient(rect);
        return;
    }
    auto r = MemoryPressure::Reading::of(sample);
    std::string word = MemoryPressure::word(r);
    Color mem = word == "CRIT" ? paletteAlert() : (word == "OK" ? accent(2) : kAmber);

    // The instruments, animated only at the high motion level while the chrome moves.
    bool animate = PerfStill::level() == MotionLevel::high && !PerfStill::still();
    Transaction::begin();
    Transaction::setDisableActions(!animate);
    if (animate) {
        Transaction::setAnimationDuration(0.6);
        Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::easeInEaseOut));
    }
    for (size_t i = 0; i < s.coreBars.size() && i < sample.cores.size(); ++i) {
        double k = ReadoutText::coreBarScale(sample.cores[i]);
        auto& bar = s.coreBars[i];
        if (!ReadoutText::coreBarChanges(bar->transform.d, k)) continue;
        LayerChanges::noteContents(*bar);
        bar->transform = AffineTransform::scale(1, k);
        LayerChanges::noteContents(*bar);
    }
    if (s.memFill && s.memTrack) {
        CGRect f = s.memFill->frame();
        LayerChanges::reframe(*s.memFill, CGRect(f.minX(), f.minY(), s.memTrack->bounds.width() * MemoryPressure::graphFill(r), f.height()));
        LayerChanges::tint(*s.memFill, mem);
    }
    int lit = ReadoutText::wifiSegments(sample.rssi);
    for (size_t i = 0; i < s.wifiSegs.size(); ++i)
        LayerChanges::tint(*s.wifiSegs[i], sample.rssi && static_cast<int>(i) < lit ? accent(0) : paletteText().withAlpha(0.1));
    Transaction::commit();

    Transaction::Scope quiet(true);
    // Each read-out shows one text in one style: the display face on its pill's ink, or the cassette
    // style, which replaces it on the bar's pills that have one.
    auto shown = [this](const std::shared_ptr<TextLayer>& layer, const std::string& text, double size, const Color& colour) {
        showReadout(layer, text, size, colour, false);
    };
    auto taped = [this](const std::shared_ptr<TextLayer>& layer, const std::string& text, const Color& colour) {
        showReadout(layer, text, 0, colour, true);
    };
    const bool tape = Theme::cassette;
    Color caption = paletteText().withAlpha(0.45);
    shown(s.cpuLabel, ReadoutText::cpuCaption(sample.cpu, sample.cores.size()), 10, caption);
    shown(s.memLabel, ReadoutText::memCaption(sample), 10, caption);
    shown(s.wifiLabel, ReadoutText::wifiCaption(sample.rssi, sample.txRate), 10, caption);
    const std::string cpu = ReadoutText::cpuBar(sample.cpu);
    if (tape) taped(s.barCPU, cpu, paletteText());
    else shown(s.barCPU, cpu, 15, inkOn(accent(3)));
    const std::string memory = MemoryPressure::barLabel(r);
    if (tape) taped(s.barMEM, memory, word == "OK" ? paletteText() : mem);
    else shown(s.barMEM, memory, 15, inkOn(mem));
    if (s.barMEMPill) LayerChanges::tint(*s.barMEMPill, mem);
    const std::string wifi = ReadoutText::wifiBar(sample.rssi);
    if (tape) taped(s.barWF, wifi, paletteText());
    else shown(s.barWF, wifi, 15, inkOn(accent(0)));
    bool hasTemp = sample.tempC && std::isfinite(*sample.tempC);
    if (hasTemp) {
        const std::string temperature = ReadoutText::temperature(*sample.tempC);
        const ReadoutText::Level level = ReadoutText::temperatureLevel(*sample.tempC);
        Color c = levelColour(level, accent(3));
        if (tape) taped(s.barTEMP, temperature, levelColour(level, paletteText()));
        else shown(s.barTEMP, temperature, 15, inkOn(c));
        if (s.barTEMPPill) LayerChanges::tint(*s.barTEMPPill, c);
    } else {
        auto state = console_.thermalState ? console_.thermalState() : ReadoutText::Thermal::nominal;
        shown(s.barTEMP, ReadoutText::thermalWord(state), 13, inkOn(accent(3)));
    }
    const std::string ssd = ReadoutText::ssd(sample.ssdFree, sample.ssdTotal);
    if (tape) taped(s.barSSD, ssd, levelColour(ReadoutText::ssdLevel(sample.ssdFree, sample.ssdTotal), paletteText()));
    else shown(s.barSSD, ssd, 15, inkOn(accent(1)));
}

}  // namespace vorn
