#pragma once
// What the console slots open beside themselves: the information cards (widgets, thermals, AI usage,
// comms, weather, and the calendar, Wi-Fi, volumes, CPU and memory cards built at a width) and the
// ask engine's listening. Anchors are desk rectangles (top-left origin). Until the cards and the ask
// engine are part of the app, stand-ins keep which card is open and log the call.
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

// Keeps which card is "open" and logs "interim: cards.<call>".
class StandInDeskCards final : public DeskCards {
public:
    void toggleWidgets(const Rect&) override;
    void toggleThermals(const Rect&) override;
    void toggleAI(const Rect&) override;
    void toggleComms(const Rect&) override;
    void toggleWeather(const Rect&) override;
    std::optional<std::string> showing() const override { return showing_; }
    void close() override;
    void show(const std::string& kind, double width, const Rect& anchor) override;

private:
    std::optional<std::string> showing_;
};

}  // namespace vorn
