#pragma once
// What every region of a console window works with: the console it draws on, the state the regions
// share (`s`), the display's backing scale and the console's drawing primitives. A region is made
// once with its console and lives as long as it; its timers hold the console weakly (`alive_`).
#include <memory>
#include <optional>
#include <string>

#include "Vorn/console/ConsoleWindow.h"

namespace vorn {

class ConsolePart {
public:
    ConsolePart(const ConsolePart&) = delete;
    ConsolePart& operator=(const ConsolePart&) = delete;

protected:
    explicit ConsolePart(ConsoleWindow& console)
        : console_(console), s(console.s), scale_(console.backingScale()), alive_(console.alive_) {}
    ~ConsolePart() = default;

    using Callback = ConsoleWindow::Callback;
    using Geometry = ConsoleWindow::Geometry;
    using SpectrumReading = ConsoleWindow::SpectrumReading;
    using State = ConsoleWindow::State;
    using TextAlign = ConsoleWindow::TextAlign;
    using WindowItem = ConsoleWindow::WindowItem;

    ConsoleWindow& console_;
    State& s;
    const double scale_;
    const std::shared_ptr<ConsoleWindow*>& alive_;

    Layer& canvasLayer() const { return console_.canvasLayer(); }
    std::shared_ptr<Layer> fill(const Path& path, const Color& colour, bool pulses, std::optional<double> sheenTo) {
        return console_.fill(path, colour, pulses, sheenTo);
    }
    std::shared_ptr<Layer> block(const CGRect& rect, const Color& colour, double radius, Layer* on, bool pulses) {
        return console_.block(rect, colour, radius, on, pulses);
    }
    std::shared_ptr<TextLayer> label(const std::string& text, double size, const Color& colour, TextAlign align,
                                     const CGRect& in, Layer* on, bool tracking, bool pulses, bool onLit = false) {
        return console_.label(text, size, colour, align, in, on, tracking, pulses, onLit);
    }
    void rule(const CGRect& rect) { console_.rule(rect); }
    std::shared_ptr<Layer> symbol(const std::string& name, const CGRect& rect, const Color& colour) {
        return console_.symbol(name, rect, colour);
    }
    static Color occupiedFill() { return ConsoleWindow::occupiedFill(); }
    static Color attentionColour() { return ConsoleWindow::attentionColour(); }
    std::optional<Image> appIcon(const std::optional<std::string>& bundleID) { return console_.appIcon(bundleID); }
    std::optional<Image> phosphorIcon(const std::optional<std::string>& bundleID, const Color& lit) {
        return console_.phosphorIcon(bundleID, lit);
    }
};

}  // namespace vorn
