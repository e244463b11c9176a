#pragma once
// The info cards' pure rules: where a card goes beside its anchor, the text formatters (rate, size,
// stardate), card sizes, and the colour thresholds and row rules of the instrument and usage cards.
// Rectangles are bottom-left-origin screen or card coordinates.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/cards/CardTint.h"
#include "VornCore/geometry/Rect.h"
#include "VornCore/metrics/Metrics.h"
#include "VornCore/usage/AIUsage.h"

namespace vorn::CardRules {

// ---- Placement. `screens` are (frame, visible frame) pairs in the platform's order; `main` indexes
// the main screen (none: no main screen). None when the card cannot be placed.
struct Screen {
    Rect frame, visible;
};
std::optional<Rect> place(const Rect& anchor, double w, double h, const std::vector<Screen>& screens, std::optional<size_t> main);
std::optional<Rect> pullOut(const Rect& anchor, double w, double h, const std::vector<Screen>& screens, std::optional<size_t> main);

// ---- Formatters.
std::string rate(double bytesPerSecond);
std::string size(double bytes);
// "%d.%03d" of the year and the day of the year (1 for the first of January).
std::string stardate(int year, int dayOfYear);

// ---- Month grid: the first day's column and the number of week rows.
struct MonthGrid {
    int offset = 0;
    int weeks = 0;
};
// `weekdayOfFirst` and `firstWeekday` count 1 (Sunday) to 7 (Saturday).
MonthGrid monthGrid(int weekdayOfFirst, int firstWeekday, int daysInMonth);
double calendarHeight(int weeks, double eventsArea);

// ---- Layout picker: card size and tile frames.
struct CardSize {
    double w = 0, h = 0;
};
CardSize layoutsCardSize(int offers);
Rect layoutsTile(int index, double cardHeight);

// ---- Thermals.
double thermalsHeight(size_t fans);

// ---- AI limits card.
double aiCardHeight(const AIUsage::Snapshot& snapshot);
struct AIRow {
    std::string name;   // with "▸ " or two blanks before it
    std::string value;
    CardTint tint;
    bool active = false;
    std::optional<double> meter;  // the meter's fraction when one is drawn
};
AIRow aiRow(const AIUsage::Window& window, double now);

// ---- Wi-Fi card.
CardTint signalTint(int rssi);
CardTint ratioTint(int snr);
double signalFraction(int rssi);
struct WiFiRow {
    std::string label, value;
    CardTint tint;
};
std::vector<WiFiRow> wifiRows(const Metrics::WiFiInfo& info, double rx, double tx);
double wifiHeight(const Metrics::WiFiInfo& info);
std::string wifiHeadline(const Metrics::WiFiInfo& info);

// ---- CPU and memory cards.
CardTint coreTint(double fraction);
double coreBarWidth(double areaWidth, size_t cores);
std::string cpuHeadline(const Metrics::Sample& sample);
std::string memHeadline(const Metrics::Sample& sample);
CardTint memTint(const std::string& word);
CardTint memSliceTint(const std::string& key);
double memoryHeight(size_t processes);

// ---- Volumes card.
double usedShare(const Metrics::Volume& volume);
CardTint volumeTint(const Metrics::Volume& volume);
double volumesHeight(size_t volumes);

// ---- Weather card.
bool validZip(const std::string& text);
std::string trimBlanks(const std::string& text);
double weatherHeight(size_t days);

// ---- Comms card.
struct CommsShape {
    int rows = 1;
    double height = 120;
    std::string title;
};
CommsShape commsShape(const std::vector<size_t>& groupSizes, size_t blocked);

}  // namespace vorn::CardRules
