#include "Vorn/config/AppConfig.h"

#include <exception>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileWatcher.h"
#include "Platform/files/StaleTemporaries.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/HostInfo.h"
#include "Vorn/base/Log.h"
#include "VornCore/config/ConfigEdits.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/config/DefaultConfigText.h"

namespace vorn {

namespace {
constexpr double kReloadDelay = 0.25;
constexpr char kKeepingLastGood[] = " \u2014 keeping the last good config";
}  // namespace

AppConfig& AppConfig::shared() {
    // Never destroyed at exit: the run loop and the log may outlive static destruction order.
    static AppConfig* instance = nullptr;
    RunLoop& loop = RunLoop::main();
    // The instance belongs to one main loop and one home. The application has only ever one of each;
    // a process that installs another main loop or moves its home (each test does) gets an instance
    // of its own instead of one whose timers and watches are on a loop that is gone. The old one is
    // left, not freed: whoever still holds it, and its loop, may still reach it.
    // The ones left stay listed, in a list that is never destroyed either, so that they are still
    // reachable at exit rather than lost.
    static auto* left = new std::vector<AppConfig*>;
    if (instance && (&instance->loop_ != &loop || !instance->loopAlive_.loopAlive() || instance->url_ != defaultUrl())) {
        left->push_back(instance);
        instance = nullptr;
    }
    if (!instance) instance = new AppConfig(defaultUrl(), loop);
    return *instance;
}

std::string AppConfig::defaultUrl() { return Paths::join(Paths::configDir(), "vorn.toml"); }

AppConfig::AppConfig(std::string url, RunLoop& loop)
    : hostName(HostInfo::localHostName),
      model(HostInfo::hardwareModel),
      url_(std::move(url)),
      loop_(loop),
      loopAlive_(loop.poster()) {}

AppConfig::~AppConfig() {
    if (reloadPending_) loop_.cancel(reloadPending_);
    if (watcher_) {
        if (fileSrc_) watcher_->cancel(*fileSrc_);
        if (src_) watcher_->cancel(*src_);
    }
}

void AppConfig::bootstrap() {
    Paths::makeDirectories(Paths::parent(url_));
    // A write cut short by a kill leaves its temporary beside the file for good otherwise.
    if (int removed = removeStaleTemporaries(url_))
        Log::info("config: removed " + std::to_string(removed) + " temporary file(s) an interrupted save left");
    if (!Paths::exists(url_)) {
        auto written = writeFileAtomically(url_, templateText());
        if (written) {
            Log::info("config: created " + url_ + " (theme/tv/exempt migrated from defaults)");
        } else {
            Log::warn("config: could not create " + url_ + " (" + written.error() + ") \u2014 using the defaults");
        }
    }
    reload(ReloadCause::launch);
    migrateWallpapers();
    startWatcher();
}

void AppConfig::reload(ReloadCause cause) {
    // Read without blocking: a FIFO or a device in the file's place is refused at once.
    auto text = ReadOnlyFile::readRegular(url_, kLargestFile);
    if (!text) {
        // A file that is missing for a moment (an editor's save) is not worth a word; one that is
        // there but cannot be read is, once.
        const FileReadError& error = text.error();
        if (error.kind == FileReadError::Kind::missing) {
            unreadableReported_.reset();
        } else if (unreadableReported_ != error.text) {
            unreadableReported_ = error.text;
            if (error.kind == FileReadError::Kind::tooLarge) {
                Log::warn("config: " + url_ + " is too large (over " + std::to_string(kLargestFile >> 10) + " KiB)" +
                          kKeepingLastGood);
            } else {
                Log::warn("config: cannot read " + url_ + " (" + error.text + ")" + kKeepingLastGood);
            }
        }
        return;
    }
    unreadableReported_.reset();
    if (seenText_ && *seenText_ == *text) return;
    seenText_ = *text;
    if (!UnicodeText::isValidUtf8(*text)) {
        Log::warn("config: " + url_ + " is not valid UTF-8" + kKeepingLastGood);
        return;
    }
    auto resolved = VornConfig::resolve(*text, env());
    if (!resolved) {
        Log::warn("config: " + resolved.error().description() + kKeepingLastGood);
        return;
    }
    lastGoodText_ = *text;
    bool changed = !(*resolved == effective_);
    effective_ = std::move(*resolved);
    if (cause == ReloadCause::fileChanged && changed && onChange) onChange(effective_);
}

void AppConfig::environmentChanged() {
    if (!lastGoodText_) return;
    auto resolved = VornConfig::resolve(*lastGoodText_, env());
    if (!resolved || *resolved == effective_) return;
    effective_ = std::move(*resolved);
    if (onChange) onChange(effective_);
}

ConfigEnv AppConfig::env() const {
    ConfigEnv e;
    e.localHostName = hostName ? hostName() : std::string();
    e.model = model ? model() : std::string();
    std::vector<DisplayFacts> screens = displays ? displays() : std::vector<DisplayFacts>{};
    e.displayCount = static_cast<int64_t>(screens.size());
    e.displays = DisplayIdentity::keys(screens);
    return e;
}

void AppConfig::startWatcher() {
    std::string folder = Paths::parent(url_);
    if (!watcher_) {
        try {
            watcher_ = std::make_unique<FileWatcher>(loop_);
        } catch (const std::exception&) {
            watcher_.reset();
        }
    }
    std::optional<uint64_t> id;
    if (watcher_) {
        id = watcher_->watch(folder, FileWrite, [this](unsigned) {
            scheduleReload();
            watchFile();
        });
    }
    if (!id) {
        Log::warn("config: cannot watch " + folder);
        return;
    }
    src_ = id;
    watchFile();
}

void AppConfig::watchFile() {
    if (!watcher_) return;
    if (fileSrc_) {
        watcher_->cancel(*fileSrc_);
        fileSrc_.reset();
    }
    fileSrc_ = watcher_->watch(url_, FileWrite | FileExtend | FileDelete | FileRename, [this](unsigned events) {
        scheduleReload();
        // A file replaced by an editor's save is watched anew.
        if (events & (FileDelete | FileRename)) watchFile();
    });
}

void AppConfig::scheduleReload() {
    if (reloadPending_) loop_.cancel(reloadPending_);
    reloadPending_ = loop_.after(kReloadDelay, [this] {
        reloadPending_ = 0;
        reload(ReloadCause::fileChanged);
    });
}

std::string AppConfig::templateText() const {
    UserDefaults& defaults = UserDefaults::standard();
    return DefaultConfigText::build(defaults.string("theme").value_or("Coral"), defaults.boolFor("tvOn", false),
                                    defaults.stringArray("exemptApps").value_or(std::vector<std::string>{}));
}

}  // namespace vorn
