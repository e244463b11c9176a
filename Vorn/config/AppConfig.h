#pragma once
// The configuration service: owns ~/.config/vorn/vorn.toml. Creates it from the default text at
// first launch, resolves it into the configuration in force, keeps the last good configuration when
// the user saves an invalid file (and says why in the log), reloads a quarter of a second after the
// file or its folder last changed, re-resolves when the displays change, and edits the file line by
// line when the application itself changes a setting. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "VornCore/Result.h"
#include "VornCore/config/ConfigEnv.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/windows/DisplayIdentity.h"

namespace vorn {

class FileWatcher;

class AppConfig {
public:
    using ChangeHandler = std::function<void(const VornConfig&)>;
    using DisplayProvider = std::function<std::vector<DisplayFacts>()>;
    using TextProvider = std::function<std::string()>;
    // A writer's outcome: saved, or the reason it was not (already logged).
    using Saved = Result<void, std::string>;

    // The instance the application uses, created on first use at defaultUrl() on the main run loop,
    // and made again when the main loop or the home folder was replaced since.
    static AppConfig& shared();
    // ~/.config/vorn/vorn.toml under the current home folder.
    static std::string defaultUrl();
    // A configuration file larger than this is refused whole (a hand-written file is a few KiB).
    static constexpr std::uint64_t kLargestFile = 1ull << 20;

    explicit AppConfig(std::string url = defaultUrl(), RunLoop& loop = RunLoop::main());
    ~AppConfig();
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    const std::string& url() const { return url_; }
    const VornConfig& effective() const { return effective_; }
    const std::optional<std::string>& lastGoodText() const { return lastGoodText_; }
    const std::optional<std::string>& seenText() const { return seenText_; }

    // Told of a changed configuration after a reload or a display change (not after a writer).
    ChangeHandler onChange;
    // The screens in the system's order; set by window tracking. Without it there are no displays.
    DisplayProvider displays;
    // The machine's name and model (the platform's by default).
    TextProvider hostName;
    TextProvider model;

    // Once at launch, before anything reads effective(): folder, first-launch file, load, wallpaper
    // stocking, watching.
    void bootstrap();
    // After every change of the display set: profiles keyed to displays are applied again.
    void environmentChanged();

    // Writers. Each updates effective() at once when saved and does not call onChange.
    // `raw` is the value's TOML text as it must appear in the file.
    Saved set(const std::string& section, const std::string& key, const std::string& raw);
    Saved setString(const std::string& section, const std::string& key, const std::string& value);
    Saved setStringArray(const std::string& section, const std::string& key, const std::vector<std::string>& values);
    Saved appendPanel(const std::string& name, const std::string& url);
    Saved setRule(const std::string& bundle, const std::string& action);
    Saved removePanel(const std::string& name);

    // Why the file is read: the first read at launch tells no one; a later one calls onChange when the
    // configuration changed.
    enum class ReloadCause { launch, fileChanged };
    void reload(ReloadCause cause);
    void scheduleReload();
    void startWatcher();
    void watchFile();
    void migrateWallpapers();
    ConfigEnv env() const;
    // The default text with the palette, video switch and exempt applications from the user defaults.
    std::string templateText() const;

    // The wallpaper pictures looked for in ~/Downloads when the wallpaper folder holds none.
    static const std::vector<std::string>& wallpaperSet();

private:
    enum class Fallback { lastGoodThenTemplate, lastGoodThenEmpty, none };
    // The file's text for an edit: the file, or the fallback when it does not exist. A file that
    // exists but cannot be read, or is not UTF-8, is never replaced: the refusal says why.
    Result<std::string, std::string> textForEdit(Fallback fallback) const;
    // Checks, writes and adopts an edited text; `what` names the change in the log.
    Saved commit(const std::string& what, const std::string& before, const std::string& after);
    Saved notSaved(const std::string& what, const std::string& why);

    std::string url_;
    RunLoop& loop_;
    // Tells whether loop_ still exists (a fresh loop may take the address of one that is gone).
    RunLoop::Poster loopAlive_;
    VornConfig effective_;
    std::optional<std::string> lastGoodText_;
    std::optional<std::string> seenText_;
    std::optional<std::string> unreadableReported_;
    std::unique_ptr<FileWatcher> watcher_;
    std::optional<uint64_t> src_;
    std::optional<uint64_t> fileSrc_;
    uint64_t reloadPending_ = 0;
};

}  // namespace vorn
