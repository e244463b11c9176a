#pragma once
// The installer of this program (Installer::make()): its three steps live in InstallerDownload.cpp,
// InstallerVerify.cpp and InstallerSwap.cpp.
#include <map>
#include <mutex>

#include "Vorn/update/Installer.h"

namespace vorn {

class SelfInstaller final : public Installer {
public:
    SelfInstaller(Settings settings, URLSession& session, RunLoop& loop)
        : settings_(std::move(settings)), session_(session), loop_(loop) {}

    void download(const UpdateChecker::Feed& feed, std::function<void(Result<std::string, std::string>)> done) override;
    Result<std::string, std::string> verify(const std::string& zip) override;
    Result<void, std::string> installAndRelaunch(const std::string& newApp) override;

private:
    Result<std::string, std::string> unpack(const std::string& zip, const std::string& into);
    Result<void, std::string> assess(const std::string& app, const std::string& feedVersion);
    Result<void, std::string> ticket(const std::string& app);

    Settings settings_;
    URLSession& session_;
    RunLoop& loop_;
    // The offered version of each downloaded archive, which the bundle inside must carry.
    std::mutex mutex_;
    std::map<std::string, std::string> offered_;
};

}  // namespace vorn
