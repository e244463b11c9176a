#pragma once
// The read-outs: weather, AI usage and the metrics sample painted on the bar widgets and on the
// ambient instruments that exist. Widgets switched off are painted too (they wait off screen).
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleReadouts : public ConsolePart {
public:
    explicit ConsoleReadouts(ConsoleWindow& console) : ConsolePart(console) {}

    void updateWeather(const std::optional<Weather::Snapshot>& weather);
    void updateAI(const std::optional<std::string>& headline);
    void updateMetrics(const Metrics::Sample& sample);
    ConsoleWindow::ShownReadouts shownReadouts() const;

private:
    // One read-out's text in the display face at `size` on `colour`, or in the cassette style; built
    // again only when one of them differs from what the layer shows from the last time.
    void showReadout(const std::shared_ptr<TextLayer>& layer, const std::string& text, double size, const Color& colour,
                     bool cassetteStyle);
};

}  // namespace vorn
