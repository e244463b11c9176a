#pragma once
// What the console slots open beside themselves: the information cards (widgets, thermals, AI usage,
// comms, weather, and the calendar, Wi-Fi, volumes, CPU and memory cards built at a width) and the
// ask engine's listening. Anchors are desk rectangles (top-left origin).
#include <optional>
#include <string>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCards {
public:
    virtual ~DeskCards() = default;
    virtual void toggleWidgets(const Rect& near) = 0;
    virtual void toggleThermals(const Rect& near) = 0;
    virtual void toggleAI(const Rect& near) = 0;
    virtual void toggleComms(const Rect& near) = 0;
    virtual void toggleWeather(const Rect& near) = 0;
    // The kind of the card shown ("cal", "wifi", "vol", "cpu", "mem"); none when none is.
    virtual std::optional<std::string> showing() const = 0;
    virtual void close() = 0;
    // Builds the card of `kind` at `width` points and shows it near `anchor`, not interactive.
    virtual void show(const std::string& kind, double width, const Rect& anchor) = 0;
};

}  // namespace vorn
