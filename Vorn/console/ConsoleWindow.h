#pragma once
// The console window of one display: a click-through overlay as large as the screen that draws the
// console chrome round the tiling area: the side rail (product label, workspace strip, window list,
// nav pads), the top bar (application and layout pills, read-outs, clock, cog), the footer with its
// viewscreen. It is passive: the window manager feeds it inputs, which it remembers so that a
// rebuild can repaint them, and hands it pointer events, which it turns into one of its callbacks.
// Layers are placed in the global top-down space (origin top left of the primary display).
//
// The window holds its regions, each a type of its own acting on the one state struct: ConsoleBar
// (bar layout), ConsoleReadouts, ConsoleRail (window list and strip), ConsoleNav (nav pads and
// viewscreen), ConsoleCassette (the cassette look), ConsoleAmbient (the ambient panel), ConsoleComms,
// ConsoleSeam (seam, spectrum and ridge) and ConsoleExport (rail.json). The window's own files:
// ConsoleFrame (creation, build, rebuild, pills, flash, clock, and the regions' outward calls),
// ConsolePrimitives (layer-making operations), ConsoleInput and ConsoleDataPanel.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/OverlayWindow.h"
#include "VornCore/console/ConsoleHits.h"
#include "VornCore/console/SeamPlan.h"
#include "VornCore/console/ReadoutText.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/metrics/Metrics.h"
#include "VornCore/weather/Weather.h"

namespace vorn {

class ConsoleAmbient;
class ConsoleBar;
class ConsoleCassette;
class ConsoleComms;
class ConsoleExport;
class ConsoleNav;
class ConsolePart;
class ConsoleRail;
class ConsoleReadouts;
class ConsoleSeam;
class ConsoleWindow;
class GradientLayer;
class ShapeLayer;
class VoiceBoxLayer;

// The console's canvas: a flipped view holding its console weakly.
class ConsoleView : public FlippedView {
public:
    using FlippedView::FlippedView;
    ConsoleWindow* owner() const;
    void setOwner(std::weak_ptr<ConsoleWindow*> owner) { owner_ = std::move(owner); }

private:
    std::weak_ptr<ConsoleWindow*> owner_;
};

class ConsoleWindow : public OverlayWindow {
public:
    // The display's visible frame in the global top-down space.
    struct Geometry {
        double left = 0, top = 0, right = 0, bottom = 0;
    };

    struct WindowItem {
        uint32_t id = 0;
        std::string name;
        std::optional<std::string> bundleID;
        Color accent;
        bool focused = false;
        bool floating = false;
        bool exempt = false;
        bool away = false;
        bool pinned = false;
        bool attention = false;  // the window asks for the user (an urgent window)
        friend bool operator==(const WindowItem&, const WindowItem&) = default;
    };

    enum class TextAlign { left, right, center };

    using Callback = std::function<void()>;

    // Everything the console keeps, by the names the regions use.
    struct State {
        // Callbacks; an unset one makes its region inert.
        std::function<void(uint32_t)> onFocus;
        std::function<void(const WindowItem&)> onToggle, onTrade, onPin;
        std::function<void(const WindowItem&, CGPoint)> onRowMenu;
        std::function<void(int)> onWorkspace, onNav;
        std::function<void(const std::string&)> onDash;  // a hotkey action's raw name
        Callback onApp, onComms, onMic, onLayout, onCog, onStardate, onWeather, onTemp, onAI, onWiFi, onSSD, onCPU,
            onMEM;

        // Window list, strip and drag.
        std::vector<std::pair<CGRect, WindowItem>> pinHits;
        std::optional<uint32_t> dragTargetRow;
        std::optional<int> dragTargetCell;
        std::optional<std::string> dropHint;
        std::optional<uint32_t> tradeArmed;
        std::vector<std::shared_ptr<Layer>> stripLayers;
        CGRect stripRect;
        int lastCurrent = 0;
        std::set<int> lastOccupied;
        std::set<int> lastAttention;
        std::vector<std::pair<CGRect, WindowItem>> rowHits;
        uint64_t railWrite = 0;  // the pending rail export's timer, 0 when none
        CGRect listRect;
        std::vector<std::shared_ptr<Layer>> listLayers;
        std::map<std::string, std::optional<Image>> iconCache;
        std::vector<WindowItem> lastItems;
        // Whether the rows and the strip stand as the last items and workspaces ask, in the look
        // (cassette, spectrum, reduced motion) they were laid out in: the window manager sends them
        // again on every refresh, and laying them out anew would repaint the whole console for nothing.
        bool rowsCurrent = false, stripCurrent = false;
        bool rowsSpectrum = false, rowsCassette = false, rowsStill = false, stripCassette = false;

        // Hover and nav pads.
        std::shared_ptr<Layer> hoverLayer;
        std::string hoverKey;
        std::vector<std::shared_ptr<Layer>> navLayers;
        std::vector<ConsoleHits::Nav> navRects;

        // Geometry and bar.
        Geometry g;
        std::shared_ptr<TextLayer> appText, layoutText, clockText;
        std::shared_ptr<TextLayer> barCPU, barMEM, barWF, barSSD;
        std::shared_ptr<Layer> barMEMPill;
        std::shared_ptr<TextLayer> barTEMP;
        std::shared_ptr<Layer> barTEMPPill;
        std::shared_ptr<TextLayer> stardateText, wxText, aiText;
        CGRect stardateRect, weatherRect, tempRect, aiRect, commsRect, appRect;
        CGRect wfRect, ssdRect, cpuRect, memRect, cogRect, layRect;
        uint64_t timer = 0;  // the clock's, 0 when none

        // Remembered inputs, replayed by a rebuild.
        std::optional<Weather::Snapshot> lastWeather;
        std::optional<std::string> lastAI;
        std::optional<Metrics::Sample> lastSample;
        std::optional<std::string> lastApp;
        std::string lastLayout;
        GapScale lastGaps = GapScale::full;
        int lastComms = 0;
        std::vector<std::string> lastBlocked;

        // Ambient panel (its instruments come with the ambient panel; the read-outs paint what exists).
        std::shared_ptr<Layer> ambient;
        CGRect ambientRect;
        std::vector<std::shared_ptr<Layer>> coreBars;
        std::shared_ptr<TextLayer> cpuLabel, memLabel, wifiLabel;
        // What each read-out layer was last given by a sample (ConsoleReadouts.cpp): a sample that
        // leaves a read-out's text and look as they were builds nothing for it.
        struct ShownReadout {
            std::string text;
            double size = 0;
            Color colour;
            bool cassette = false;
            AttributedString shown;
        };
        std::map<const TextLayer*, ShownReadout> shownReadouts;
        std::shared_ptr<Layer> memFill, memTrack;
        std::vector<std::shared_ptr<Layer>> wifiSegs;
        std::vector<std::pair<CGRect, Callback>> dashHits;

        std::shared_ptr<VoiceBoxLayer> dashVoice;
        std::shared_ptr<TextLayer> dashOut;

        // Comms pad and microphone.
        std::shared_ptr<Layer> commsDot;
        std::shared_ptr<TextLayer> commsText;
        CGRect commsSlot;
        std::shared_ptr<Layer> micGlyph;
        CGRect micRect;

        // Seam notch and spectrum.
        bool seamIsElbowPair = false;
        std::vector<std::shared_ptr<Layer>> seamBars;
        double seamBarBase = 0;
        double seamBarMax = 0;
        bool spectrumFlat = false;
        std::optional<std::pair<double, double>> seamGapRange;
        std::optional<std::pair<Color, Color>> seamColours;
        uint64_t spectrumTimer = 0;
        double bandOuter = 0;
        std::shared_ptr<Layer> seamNotch, seamFlowUp, seamFlowDown, seamCutUp, seamCutDown;
        std::shared_ptr<ShapeLayer> seamEars;

        // Cassette ridge; its frames outlive rebuilds.
        std::vector<std::shared_ptr<ShapeLayer>> ridgeLayers;
        std::shared_ptr<Layer> ridgeBox;
        CGRect ridgeRect;
        uint64_t ridgeTimer = 0;
        SeamPlan::RidgeHistory ridge;

        // Data panel.
        std::shared_ptr<Layer> dataPanel;
        CGRect dataPanelRect;
        struct DataCell {
            std::shared_ptr<Layer> layer;
            int row = 0, column = 0;
        };
        std::vector<DataCell> dataCells;
        std::vector<std::pair<std::shared_ptr<TextLayer>, int64_t>> dataCodes;
        std::vector<std::pair<std::shared_ptr<Layer>, int>> dataTrail;
        int64_t dataTick = 0;
        uint64_t dataTimer = 0;

        // Off screen (its window ordered out, or the display asleep): the clock and the data panel's
        // beat stand still, with no timer.
        bool offScreen = false;
    };

    // What the seam bars and the ridge read of the audio spectrum.
    struct SpectrumReading {
        std::vector<float> bands;
        bool hearing = false;
    };

    // Switched-off bar widgets (`[widgets] off`), the seam spectrum switch and the comms switch.
    static std::set<std::string> widgetsOff;
    static bool spectrumOn;
    static bool commsOn;
    // The spectrum the ticks read: the shared AudioSpectrum unless a test installs another.
    static std::function<SpectrumReading()> readSpectrum;
    // The cassette look's icons, by bundle identifier and lit colour, for the whole run.
    static std::map<std::string, std::optional<Image>>& phosphorCache();

    // `origin` is the screen's top-left corner and `geometry` its visible frame, both in the global
    // top-down space. Builds once; the window is not yet on screen.
    ConsoleWindow(const NSScreen& screen, CGPoint origin, Geometry geometry);
    ~ConsoleWindow() override;

    bool canBecomeKey() const override { return false; }
    bool canBecomeMain() const override { return false; }

    State s;

    // --- Frame (ConsoleFrame.cpp)
    void set(std::optional<std::string> app, const std::string& layout, GapScale gaps);
    void flash(const std::string& text, double seconds);
    void retheme();
    void tickClock();
    // Ticks the clock now and starts its 20 s timer (none while off screen).
    void startClock();
    // The console leaves the screen or comes back (the shell's look at what is on screen): off, its
    // clock and data beat stop with their timers; back, they show the time and beat of now again.
    void setOffScreen(bool off);
    // Stops the clock and any pending export, orders the window out and closes it.
    void retire();

    // --- The regions, made with the window.
    ConsoleBar& bar() const { return *bar_; }
    ConsoleReadouts& readouts() const { return *readouts_; }
    ConsoleRail& rail() const { return *rail_; }
    ConsoleNav& nav() const { return *nav_; }
    ConsoleCassette& cassette() const { return *cassette_; }
    ConsoleAmbient& ambient() const { return *ambient_; }
    ConsoleComms& comms() const { return *comms_; }
    ConsoleSeam& seam() const { return *seam_; }
    ConsoleExport& railExport() const { return *railExport_; }

    // --- Window list and strip (the rail's, for the desk)
    // Both change nothing when given what they show already.
    void setWindows(const std::vector<WindowItem>& items);
    // `attention`: the workspaces holding a window that asks for the user.
    void setWorkspaces(int current, const std::set<int>& occupied, const std::set<int>& attention = {});
    // Lays the rows and the strip out again for what changed around them (a rebuild, a drag target,
    // an armed trade).
    void relayoutRail();
    void setDropHint(const std::optional<std::string>& hint);
    void setDragTarget(std::optional<uint32_t> row, std::optional<int> cell);
    std::vector<std::pair<CGRect, uint32_t>> dragRows() const;
    std::optional<int> stripCell(CGPoint p) const;

    // --- Pointer input (ConsoleInput.cpp)
    void click(CGPoint p, bool shift);
    void rightClick(CGPoint p);
    void hover(CGPoint p);
    std::vector<CGRect> clickRects() const;

    // --- Read-outs (the read-outs', for the desk)
    void updateWeather(const std::optional<Weather::Snapshot>& weather);
    void updateAI(const std::optional<std::string>& headline);
    void updateMetrics(const Metrics::Sample& sample);
    // The system's thermal state, shown on the TEMP pill while no temperature is known.
    std::function<ReadoutText::Thermal()> thermalState;
    // Which of the machine's readings this console shows now: the bar's widgets that are on it (not
    // switched off, not squeezed out) and the ambient panel's instruments while it is laid out; none
    // while the window is off screen.
    struct ShownReadouts {
        bool cpu = false, memory = false, wifi = false, disk = false, temperature = false;
        bool any() const { return cpu || memory || wifi || disk || temperature; }
    };
    ShownReadouts shownReadouts() const;

    // Where the rail export goes; the support folder's rail.json unless a test points elsewhere.
    std::string railPath;
 
    // The comms pad again (the comms', for the desk).
    void paintComms();

    // --- Data panel (ConsoleDataPanel.cpp)
    void layoutDataPanel(const CGRect& rect);
    void paintDataPanel();
    // Starts the data panel's 1 s beat when the panel is laid out and the console on screen.
    void startDataBeat();

    // Sets the outer band's width (the window manager's chrome redraw) and redraws the notch when it changed.
    void setBandOuter(double outer);

    // --- Drawing primitives (ConsolePrimitives.cpp)
    std::shared_ptr<Layer> fill(const Path& path, const Color& colour, bool pulses, std::optional<double> sheenTo);
    std::shared_ptr<Layer> sheen(const std::shared_ptr<ShapeLayer>& shape, const Color& colour, double joinX);
    std::shared_ptr<Layer> block(const CGRect& rect, const Color& colour, double radius, Layer* on, bool pulses);
    std::shared_ptr<TextLayer> label(const std::string& text, double size, const Color& colour, TextAlign align,
                                     const CGRect& in, Layer* on, bool tracking, bool pulses, bool onLit = false);
    void rule(const CGRect& rect);
    std::shared_ptr<Layer> symbol(const std::string& name, const CGRect& rect, const Color& colour);
    static Color occupiedFill();
    // What asks for the user (an urgent window, its workspace): the amber of waiting things.
    static Color attentionColour();
    std::optional<Image> appIcon(const std::optional<std::string>& bundleID);
    static std::optional<Image> glyphMask(const std::optional<Image>& icon);
    std::optional<Image> phosphorIcon(const std::optional<std::string>& bundleID, const Color& lit);

    double backingScale() const { return scale_; }
    // The layer everything is drawn on.
    Layer& canvasLayer() const;

private:
    friend class ConsolePart;
    void build();
    ConsoleHits hits() const;
    void pressPulse();
    double scale_ = 2;
    void stopPanelTimers();
    // Timers and the flash restore hold this weakly.
    std::shared_ptr<ConsoleWindow*> alive_;
    std::unique_ptr<ConsoleBar> bar_;
    std::unique_ptr<ConsoleReadouts> readouts_;
    std::unique_ptr<ConsoleRail> rail_;
    std::unique_ptr<ConsoleNav> nav_;
    std::unique_ptr<ConsoleCassette> cassette_;
    std::unique_ptr<ConsoleAmbient> ambient_;
    std::unique_ptr<ConsoleComms> comms_;
    std::unique_ptr<ConsoleSeam> seam_;
    std::unique_ptr<ConsoleExport> railExport_;
};

}  // namespace vorn
