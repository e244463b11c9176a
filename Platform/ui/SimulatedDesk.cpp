/*
 * Builds a desk from a file or the default description, installs it for the whole program and
 * links the application's windows to it. The calls run in the order start, serveDriver, stop. A
 * set desk_ marks the session as running: start fills it, stop clears it, and both serveDriver and
 * stop do nothing without it. Problems met while loading are collected in notes_ and do not end
 * the start.
 */
#include "Platform/ui/SimulatedDesk.h"

#include "Platform/desk/Desk.h"
#include "Platform/desk/DeskDriver.h"
#include "Platform/desk/DeskFile.h"
#include "Platform/ui/AlertDriverCommand.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DeskWindowServer.h"
#include "Platform/ui/DropDriverCommand.h"
#include "Platform/ui/MenuDriverCommand.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/web/WebDriverCommand.h"

namespace vorn {

namespace {

std::string describe(const std::string& source, const DeskSummary& s) {
    return "desk: " + source + " — " + std::to_string(s.displays) + " displays, " + std::to_string(s.windows) + " windows";
}

}  // namespace

std::unique_ptr<SimulatedDesk> SimulatedDesk::start(RunLoop& loop, const Options& options) {
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<SimulatedDesk> session(new SimulatedDesk());
    auto desk = std::make_shared<Desk>(loop);
    bool loaded = false;
    if (!options.deskFile.empty()) {
        auto fromFile = DeskFile::loadFile(*desk, options.deskFile);
        if (fromFile) {
            session->summary_ = describe(options.deskFile, *fromFile);
            loaded = true;
        } else {
            session->notes_.push_back(fromFile.error() + " — using the default desk");
            desk = std::make_shared<Desk>(loop);  // nothing of the refused file stays
        }
    }
    if (!loaded) {
        auto fromDefault = DeskFile::load(*desk, DeskFile::defaultDescription());
        // Should the default description fail too, the desk is still installed as it is; the
        // summary then stays empty and the notes hold the error.
        if (fromDefault) session->summary_ = describe("default", *fromDefault);
        else session->notes_.push_back(fromDefault.error());
    }
    session->desk_ = desk;
    // Installed only after loading has settled which desk is kept, so a refused one is never
    // installed.
    Desk::install(desk);
    // The application's own windows live on this desk and take its events.
    session->link_ = DeskWindowServer::attach(desk);
    session->options_ = options;
    // Kept as a plain pointer and used again by serveDriver, so the loop must outlive that call.
    session->loop_ = &loop;
    return session;
}

Result<void, std::string> SimulatedDesk::serveDriver() {
    // Having nothing to serve counts as success: a stopped session, no socket named, or a driver
    // already running.
    if (!desk_ || options_.driverSocket.empty() || driver_) return {};
    auto driver = std::make_unique<DeskDriver>(desk_, *loop_, options_.shotDir);
    // The commands go in before the driver starts, so they are there when it begins to listen.
    MenuDriverCommand::install(*driver);
    AlertDriverCommand::install(*driver);
    WebDriverCommand::install(*driver);
    TextsDriverCommand::install(*driver);
    DropDriverCommand::install(*driver);
    // On failure driver_ stays empty, so a later call can try again.
    if (auto started = driver->start(options_.driverSocket); !started) return unexpected(started.error());
    driver_ = std::move(driver);
    return {};
}

SimulatedDesk::~SimulatedDesk() { stop(); }

void SimulatedDesk::stop() {
    // Makes a second stop harmless, such as the destructor's after an explicit one.
    if (!desk_) return;
    if (driver_) driver_->stop();
    driver_.reset();
    Application::resetShared();  // the application lets go of the desk first
    link_.reset();
    Desk::install(nullptr);  // the desk goes before the main loop it posts to
    desk_.reset();
}

}  // namespace vorn
