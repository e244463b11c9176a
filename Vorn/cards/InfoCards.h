#pragma once
// The pop-out info cards: small console-styled cards that open beside a widget of the bar or the
// rail and show more than the widget has room for (layouts, bar widgets, AI limits, feedback,
// thermals, calendar, weather, comms, Wi-Fi, CPU, memory, storage). At most one is open; each is
// built afresh from the data of the moment. A non-key card closes on a click or a key in another
// application; key cards (feedback, weather setup) take the keyboard. The providers and callbacks
// are the window manager's, set when it starts; the cards run on the main thread only. Rectangles
// here are bottom-left-origin screen coordinates; card content is laid out bottom-left too.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Color.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Vorn/cards/AICard.h"
#include "Vorn/cards/CPUCard.h"
#include "Vorn/cards/CalendarCard.h"
#include "Vorn/cards/CommsCard.h"
#include "Vorn/cards/FeedbackCard.h"
#include "Vorn/cards/LayoutPickerCard.h"
#include "Vorn/cards/MemoryCard.h"
#include "Vorn/cards/ThermalsCard.h"
#include "Vorn/cards/VolumesCard.h"
#include "Vorn/cards/WeatherCard.h"
#include "Vorn/cards/WiFiCard.h"
#include "Vorn/cards/WidgetsCard.h"
#include "VornCore/cards/CardTint.h"
#include "VornCore/comms/CommsItem.h"
#include "VornCore/geometry/Rect.h"
#include "VornCore/instruments/SensorRules.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/DwindlePreset.h"
#include "VornCore/layout/LayoutKind.h"
#include "VornCore/metrics/Metrics.h"
#include "VornCore/shell/Feedback.h"
#include "VornCore/usage/AIUsage.h"
#include "VornCore/weather/Weather.h"

namespace vorn {

class EventStore;
class Layer;
class TextField;
class TextView;
class URLSession;

// A non-editable text of a card: one attributed text, aligned, truncated at the tail or wrapped over
// at most `maxLines` lines.
class CardLabel : public View {
public:
    explicit CardLabel(CGRect frame = {});
    AttributedString text;
    TextAlignment alignment = TextAlignment::left;
    int maxLines = 1;
    void setText(AttributedString value);
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
};

class InfoCards : public std::enable_shared_from_this<InfoCards> {
public:
    using Draft = FeedbackCard::Draft;
    struct Thermal {
        std::optional<double> cpu, soc;
        std::vector<SensorRules::FanReading> fans;
    };
    using CommsGroups = std::vector<std::pair<std::string, std::vector<CommsItem>>>;

    // A panel that can become key (feedback, weather setup).
    class KeyCardPanel : public Panel {
    public:
        using Panel::Panel;
        bool canBecomeKey() const override { return true; }
    };
    // A button that acts on the first click of an inactive card.
    class PillButton : public Button {
    public:
        explicit PillButton(CGRect frame);
        bool acceptsFirstMouse(const Event*) const override { return true; }
    };

    InfoCards();
    ~InfoCards();

    // ---- The panel.
    void show(std::shared_ptr<View> view, const std::string& kind, const Rect& near, bool interactive);
    void pullOut(std::shared_ptr<View> view, const std::string& kind, const Rect& from);
    void close();
    const std::string& showing() const { return showing_; }
    const std::shared_ptr<Panel>& panel() const { return panel_; }
    const Rect& lastAnchor() const { return lastAnchor_; }

    // ---- Builders every card uses.
    std::shared_ptr<View> card(double width, double height, const std::string& title);
    std::shared_ptr<PillButton> pillButton(const std::string& title, CardTint tint, const CGRect& frame,
                                           std::function<void(InfoCards&, Control&)> action);
    std::shared_ptr<View> meter(double fraction, CardTint tint, const CGRect& frame);
    // A label in the card's words; the caller adds it.
    static std::shared_ptr<CardLabel> label(const std::string& text, const Font& font, CardTint tint, const CGRect& frame,
                                            TextAlignment alignment = TextAlignment::left, int maxLines = 1);
    static Color color(CardTint tint);
    static Font mono(double size);

    // ---- The cards, each holding what it keeps while open (read by the ticks and by tests).
    AICard aiCard{*this};
    CalendarCard calendarCard{*this};
    CommsCard commsCard{*this};
    CPUCard cpuCard{*this};
    FeedbackCard feedbackCard{*this};
    LayoutPickerCard layoutCard{*this};
    MemoryCard memoryCard{*this};
    ThermalsCard thermalsCard{*this};
    VolumesCard volumesCard{*this};
    WeatherCard weatherCard{*this};
    WiFiCard wifiCard{*this};
    WidgetsCard widgetsCard{*this};
    // The cards the console's widgets open by kind: "cal", "wifi", "vol", "cpu", "mem".
    void toggleInstrument(const std::string& kind, double width, const Rect& near);
    void cancelSetup() { close(); }

    // ---- Providers and callbacks (the window manager's).
    std::function<std::optional<Weather::Snapshot>()> weather;
    std::function<void(const std::string&)> onZipSaved;
    std::function<Thermal()> thermals;
    std::function<AIUsage::Snapshot()> ai;
    std::function<CommsGroups()> comms;
    std::function<void(const std::string&)> onCommsOpen;
    std::function<std::vector<std::string>()> blocked;
    std::function<void(int)> onBlockedOpen;
    std::function<void(const std::optional<std::string>&)> onCommsClear;
    std::function<void(const std::string&)> onCommsRemove;
    std::function<std::pair<double, double>()> net;
    std::function<Metrics::Sample()> metrics;
    // A card opened or closed: what shows the machine's readings changed.
    std::function<void()> onShowingChanged;
    std::function<std::set<std::string>()> widgetsOff;
    std::function<void(const std::string&)> onShape;
    std::function<bool()> claudeLive;
    std::function<void(bool)> onClaudeLive;
    std::function<std::string()> feedbackContext;
    std::function<void(DwindlePreset)> onPreset;
    std::function<void(const std::string&, bool)> onWidgetToggle;
    // Where feedback goes (the build's feedback service; tests point it at a loopback server).
    std::string feedbackEndpoint;
    // The calendar card's event store (the program's one; tests give their own).
    std::shared_ptr<EventStore> events;
    // Wall-clock seconds since 1970 (tests pin it).
    std::function<double()> now;
    // The readers the instrument cards call afresh (the machine's own by default).
    std::function<Metrics::WiFiInfo()> readWiFi;
    std::function<std::vector<Metrics::Volume>()> readVolumes;
    std::function<std::vector<Metrics::ProcMem>(int)> readTopMemory;
    std::function<std::optional<Metrics::PerfLevel>(int)> readPerfLevel;

    // ---- What the cards share.
    // The last metrics sample; an empty one without a provider.
    Metrics::Sample sample() const;
    double wallNow() const;
    // Runs `job` after `seconds` on the main loop while the cards live.
    void afterMainTurn(double seconds, std::function<void(InfoCards&)> job);

private:

    std::shared_ptr<Panel> panel_;
    uint64_t monitor_ = 0;
    uint64_t slide_ = 0;
    std::string showing_;
    Rect lastAnchor_;
};

}  // namespace vorn
