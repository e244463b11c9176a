#pragma once
// The texts and levels of the console's read-outs, from the latest weather, AI headline and metrics
// sample. A value that cannot be shown as a number (NaN, infinity) shows "—".
#include <optional>
#include <string>

#include "VornCore/metrics/Metrics.h"
#include "VornCore/weather/Weather.h"

namespace vorn::ReadoutText {

// The colour class of a temperature or a fill: normal, amber, alert.
enum class Level { normal, amber, alert };
// The system's thermal state.
enum class Thermal { nominal, fair, serious, critical };

// Rounded half away from zero; "—" when not finite.
std::string wholeNumber(double value);

// "WX —", else the code's glyph, a blank, the rounded temperature and "°".
std::string weather(const std::optional<Weather::Snapshot>& snapshot);
// "AI —", else the headline.
std::string ai(const std::optional<std::string>& headline);

// The vertical scale of a core bar: the load in steps of 0.05, never below 0.04.
double coreBarScale(double load);
// A bar is touched only when its scale changes by more than 0.001.
bool coreBarChanges(double current, double next);

// Lit Wi-Fi segments (0 … 4) for a signal in dBm; none for no signal.
int wifiSegments(std::optional<int> rssi);

// Amber from 85 °C, alert from 95 °C (both inclusive).
Level temperatureLevel(double celsius);
// The cassette look's SSD colour by the used fraction: alert from 0.92, amber from 0.8.
Level ssdLevel(double ssdFree, double ssdTotal);

std::string cpuBar(double cpu);                                  // "CPU 23%"
std::string cpuCaption(double cpu, size_t cores);                // "CPU 23% · 8 cores"
std::string memCaption(const Metrics::Sample& s);                // "MEM 41% · 13/32 GB" or "MEM 90% · SWAP"
std::string wifiCaption(std::optional<int> rssi, std::optional<double> txRate);  // "WF -54 DBM · 866 MB/S"
std::string wifiBar(std::optional<int> rssi);                    // "WF -54"
std::string temperature(double celsius);                         // "72°"
std::string thermalWord(Thermal state);                          // "T OK" …
std::string ssd(double ssdFree, double ssdTotal);                // "SSD 412 GB" or "SSD —"

}  // namespace vorn::ReadoutText
