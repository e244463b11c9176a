#include "Platform/session/DeskSession.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/simdesk/DeskFile.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/AlertDriverCommand.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Cursor.h"
#include "Platform/simdesk/DeskWindowServer.h"
#include "Platform/simdesk/DropDriverCommand.h"
#include "Platform/ui/EventConversion.h"
#include "Platform/ui/MenuDriverCommand.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/web/WebDriverCommand.h"
#ifdef VORN_X11
#include "Platform/x11/X11Desk.h"
#include "Platform/x11/X11DriverCommands.h"
#include "Platform/x11/X11ChromeCommand.h"
#include "Platform/x11/X11WindowServer.h"
#endif

namespace vorn {

namespace {

std::string describe(const std::string& source, const DeskSummary& s) {
    return "desk: " + source + " — " + std::to_string(s.displays) + " displays, " + std::to_string(s.windows) + " windows";
}

}  // namespace

Result<std::unique_ptr<DeskSession>, std::string> DeskSession::start(RunLoop& loop, const Options& options) {
    if (options.backend == Backend::x11) return startX11(loop, options);
    return startSimulated(loop, options);
}

std::unique_ptr<DeskSession> DeskSession::startSimulated(RunLoop& loop, const Options& options) {
    std::unique_ptr<DeskSession> session(new DeskSession());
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
        if (fromDefault) session->summary_ = describe("default", *fromDefault);
        else session->notes_.push_back(fromDefault.error());
    }
    session->desk_ = desk;
    Desk::install(desk);
    // The application's own windows live on this desk and take its events.
    session->link_ = DeskWindowServer::attach(desk);
    session->options_ = options;
    session->loop_ = &loop;
    return session;
}

#ifdef VORN_X11
Result<std::unique_ptr<DeskSession>, std::string> DeskSession::startX11(RunLoop& loop, const Options& options) {
    X11Desk::Options x11;
    x11.replace = options.replace;
    auto started = X11Desk::start(loop, x11);
    if (!started) return unexpected("vorn: " + started.error());
    std::unique_ptr<DeskSession> session(new DeskSession());
    session->x11_ = *started;
    WindowSystem::install(session->x11_);
    // Another window manager took the display over (its --replace): the program ends as on SIGTERM.
    session->x11_->setReplacedHandler([] { Application::shared().terminate(); });
    // The display went away: the program saves what it keeps and ends, leaving the sessions it holds
    // running, as on SIGTERM.
    DeskSession* self = session.get();
    session->x11_->setLostHandler([self](const std::string& why) {
        self->lost_ = why;
        Application::shared().terminate();
    });
    // A program that keeps a window it was asked to close: the user may end it, never without asking.
    std::weak_ptr<X11Desk> desk = session->x11_;
    session->x11_->setCloseIgnoredHandler([desk, &loop](uint32_t window, const std::string& title) {
        loop.post([desk, window, title] {
            Alert alert;
            alert.messageText = "\u201C" + (title.empty() ? std::string("A window") : title) + "\u201D did not close";
            alert.informativeText =
                "The program that shows it did not answer the request to close it. End that program? What it has "
                "not saved is lost.";
            alert.addButton("End Program");
            alert.addButton("Cancel");
            if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
            if (auto d = desk.lock()) d->endClient(window);
        });
    });
    // Other programs' keys and clicks reach the kit's global monitors, as the Mac gives them.
    session->x11_->setForeignEventSink([](const CGEventRef& e) {
        if (auto event = EventConversion::fromCGEvent(e)) Application::shared().observeForeignEvent(*event);
    });
    // The application's own windows are X windows of this display, with a menu bar on each display.
    session->x11Link_ = X11WindowServer::attach(session->x11_, loop);
    session->summary_ = "desk: X display " + session->x11_->connection().displayName() + " — " +
                        std::to_string(session->x11_->displays().size()) + " displays, " +
                        std::to_string(session->x11_->clients().size()) + " windows";
    if (double scale = session->x11_->backingScale(); scale != 1)
        session->summary_ += ", " + fmt::format("{:g}", scale) + " pixels a point (Xft.dpi)";
    session->options_ = options;
    session->loop_ = &loop;
    return session;
}
#else
Result<std::unique_ptr<DeskSession>, std::string> DeskSession::startX11(RunLoop&, const Options&) {
    return unexpected(std::string("vorn: this build has no X11 desk (it was built without the xcb libraries)"));
}
#endif

Result<void, std::string> DeskSession::serveDriver() {
    if ((!desk_ && !x11_) || options_.driverSocket.empty() || driver_) return {};
    auto driver = std::make_unique<DeskDriver>(desk_, *loop_, options_.shotDir);
    MenuDriverCommand::install(*driver);
    AlertDriverCommand::install(*driver);
    TextsDriverCommand::install(*driver);
    // The pointer's shape now, by the kit's name ("arrow", "pointingHand", "iBeam"…).
    driver->addCommand("cursor", [](const nlohmann::json&) -> Result<nlohmann::json, std::string> {
        return nlohmann::json{{"cursor", Cursor::current().name()}};
    });
    WebDriverCommand::install(*driver);
    if (desk_) DropDriverCommand::install(*driver);
#ifdef VORN_X11
    if (x11_) {
        std::weak_ptr<X11WindowServer> link = x11Link_;
        // Screenshots wait for the own windows' pending repaints, so they show what the kit shows.
        X11DriverCommands::install(*driver, x11_, options_.shotDir, [link] {
            if (auto l = link.lock()) l->presentDirty();
        });
        X11ChromeCommand::install(*driver, x11Link_);
    }
#endif
    if (auto started = driver->start(options_.driverSocket); !started) return unexpected(started.error());
    driver_ = std::move(driver);
    return {};
}

DeskSession::~DeskSession() { stop(); }

void DeskSession::stop() {
#ifdef VORN_X11
    if (x11_) {
        if (driver_) driver_->stop();
        driver_.reset();
        x11_->setForeignEventSink(nullptr);
        Application::resetShared();
        if (x11Link_) x11Link_->detach();
        x11Link_.reset();
        x11_->stop();
        WindowSystem::install(nullptr);
        x11_.reset();
        return;
    }
#endif
    if (!desk_) return;
    if (driver_) driver_->stop();
    driver_.reset();
    Application::resetShared();  // the application lets go of the desk first
    link_.reset();
    Desk::install(nullptr);  // the desk goes before the main loop it posts to
    desk_.reset();
}

}  // namespace vorn
