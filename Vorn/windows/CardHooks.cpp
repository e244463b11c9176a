// The info cards' handlers that belong to the desk: a ZIP code typed on the setup card goes into
// the configuration file (and only when it was saved does the weather follow), and a comms item
// opens its application's window; and the feedback card, the info cards started for it.
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::zipSaved(const std::string& code) {
    // The configuration's writer quotes and escapes the text and refuses what TOML cannot hold (a
    // pasted newline); a refused code changes nothing and says why.
    if (auto saved = AppConfig::shared().setString("weather", "zip", code); !saved) {
        Log::warn("weather: zip not saved — " + saved.error());
        return;
    }
    if (configureWeather) configureWeather(code, AppConfig::shared().effective().weatherUnits);
    if (consoleSink) consoleSink->flashAll("WEATHER · " + code, 2.2);
    Log::info("weather: zip " + code + " saved from the setup card");
}

void WindowManager::commsOpen(const std::string& appName) {
    if (auto id = resolveWindow(appName)) return focusWindow(*id, true);
    for (const auto& app : NSWorkspace::shared().runningApplications())
        if (app && app->localizedName == appName) {
            app->activate();
            return;
        }
}

FeedbackCards& WindowManager::feedbackCard() {
    if (!feedbackCards) startCards();
    return *feedbackCards;
}

}  // namespace vorn
