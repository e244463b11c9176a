#include "Vorn/setup/SetupConsole.h"

#include <map>

#include "Platform/audio/SpeechSynthesizer.h"
#include "Platform/core/Background.h"
#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/Paths.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/desk/OwnTileWindow.h"
#include "Vorn/setup/SetupConsoleView.h"
#include "Vorn/setup/SetupService.h"
#include "Vorn/base/Log.h"
#include "VornCore/text/UnicodeText.h"

#include <unistd.h>  // environ

namespace vorn {

namespace {

using Status = MessagesSetup::Status;

constexpr char kInstallNote[] =
    "The messages service isn't published yet. It will be a separate, open-source (AGPL-3.0) package you install "
    "yourself. For testing: vorn setup messages service <command>.";
constexpr char kSignInNote[] =
    "Chrome opened in its own profile, \"Vorn Messages\". Sign in to your Google account there, close that window, then "
    "come back here and press RUN.";
constexpr char kNotQuietNote[] =
    "The bridge is running WITHOUT quiet mode, so your phone and watch will go silent for new texts. Not marking "
    "Messages ready. Reinstall the bridge (START THE BRIDGE) or tell the service's maintainer.";

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string kv(*e);
        const auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return env;
}

// The voice tool when installed, else the speech synthesizer; neither is waited for.
void speak(const std::string& sentence) {
    for (const std::string& gorb : {Paths::home() + "/.local/bin/gorb", std::string("/opt/homebrew/bin/gorb"),
                                    std::string("/usr/local/bin/gorb")}) {
        if (!Paths::isExecutableFile(gorb)) continue;
        (void)ChildProcess::launchDetached({gorb, "speak", "--verbatim", sentence}, environment());
        return;
    }
    SpeechSynthesizer::speak(sentence);
}

double ceilingFor(const std::string& step) {
    if (step == "pairing") return 75;
    if (step == "bridge") return 60;
    return 30;
}

}  // namespace

SetupConsole::SetupConsole() : window(makeOwnTileWindow("VORN\u00b7SETUP")) {
    card_ = std::make_shared<SetupConsoleView>(*this);
    card_->setFrame(CGRect(0, 0, 760, 620));
    window->setContentView(card_);
    if (!window->delegate) window->delegate = this;
}

SetupConsole::~SetupConsole() {
    if (window->delegate == this) window->delegate = nullptr;
    card_->detach();
}

AppConfig& SetupConsole::configuration() { return config ? *config : AppConfig::shared(); }

void SetupConsole::redraw() { card_->setNeedsDisplay(); }

void SetupConsole::refresh() {
    auto service = SetupService::service();
    if (!service) return apply(false, std::nullopt, std::nullopt);
    std::weak_ptr<SetupConsole> weak = weak_from_this();
    RunLoop::Poster poster = RunLoop::main().poster();
    Background::run("vorn.setup.status", [weak, poster, line = *service] {
        auto out = SetupService::callOff(line, {"status", "--json"}, 15, nullptr);
        poster.post([weak, line, out] {
            auto self = weak.lock();
            if (!self) return;
            if (out.status == 127) return self->apply(false, std::nullopt, "The messages service wasn't found: " + line);
            auto decoded = MessagesSetup::status(out.output);
            std::optional<std::string> note;
            if (!decoded)
                note = "The messages service didn't answer in the expected shape (exit " + std::to_string(out.status) + ").";
            self->apply(true, decoded, note);
        });
    });
}

void SetupConsole::apply(bool installed, const std::optional<Status>& decoded, std::optional<std::string> text) {
    status = decoded;
    rows = MessagesSetup::rows(installed, status, SetupService::profileReady());
    bool allOK = status && status->state == "ok";
    if (status)
        for (const auto& step : status->steps) allOK = allOK && step.ok;
    if (allOK && status->mode.value_or("") != "quiet") {
        Log::warn("setup: messages bridge reports mode " + status->mode.value_or("nil") + " \u2014 not marked ready");
        text = kNotQuietNote;
    }
    const bool ready = status && status->ready();
    if (ready) adoptProvider();
    note = text ? *text : (ready ? std::string(readyNote) : std::string());
    openVisible = ready;
    redraw();
}

void SetupConsole::adoptProvider() {
    if (!status || !status->provider || status->provider->empty()) return;
    if (configuration().effective().messagesProvider == status->provider) return;
    // Written as a TOML string by the configuration itself, so a quote or a line break in the
    // service's answer cannot break the file; the tile is made only once it is saved.
    if (auto saved = configuration().setString("messages", "provider", *status->provider); !saved) {
        Log::warn("setup: could not write [messages] provider: " + saved.error());
        return;
    }
    Log::info("setup: messages ready \u2014 wrote [messages] provider");
    if (onReady) onReady();
}

void SetupConsole::rowAction(std::size_t index) {
    if (index >= rows.size()) return;
    const auto& action = rows[index].action;
    using Kind = MessagesSetup::Row::Action::Kind;
    switch (action.kind) {
    case Kind::install: note = kInstallNote; break;
    case Kind::signIn:
        if (auto opened = SetupService::openSignIn(); opened) note = kSignInNote;
        else note = opened.error();
        break;
    case Kind::run: run(action.step); return;
    case Kind::none: return;
    }
    redraw();
}

void SetupConsole::run(const std::string& step) {
    auto service = SetupService::service();
    const auto verbs = MessagesSetup::verbs().find(step);
    if (busy || !service || verbs == MessagesSetup::verbs().end()) return;
    busy = true;
    note = step == "pairing" ? "Getting a shape from the service\u2026" : "";
    redraw();
    std::weak_ptr<SetupConsole> weak = weak_from_this();
    RunLoop::Poster poster = RunLoop::main().poster();
    Background::run("vorn.setup.step", [weak, poster, step, line = *service, args = verbs->second] {
        auto onLine = [&](const std::string& text) {
            if (step != "pairing") return;
            auto event = MessagesSetup::pairEvent(text);
            if (!event) return;
            poster.post([weak, event = *event] {
                auto self = weak.lock();
                if (!self) return;
                if (event.kind == MessagesSetup::PairEvent::Kind::shape) {
                    self->note = "Tap the " + UnicodeText::lower(event.shape) + " on your phone.";
                    self->showShape(event.shape, double(event.expiresIn));
                    return;
                }
                self->shape.reset();
                self->note = event.paired ? std::string("Paired.")
                                          : "Not paired: " + event.detail.value_or("the window closed") + ". Try again.";
                self->redraw();
            });
        };
        auto out = SetupService::callOff(line, args, ceilingFor(step), onLine);
        poster.post([weak, step, out] {
            auto self = weak.lock();
            if (!self) return;
            self->busy = false;
            auto answer = MessagesSetup::stepOK(out.output);
            if (answer && !answer->ok) self->note = answer->detail.value_or(step + " didn't finish.");
            else if (out.status != 0 && step != "pairing")
                self->note = step + " failed (exit " + std::to_string(out.status) + ").";
            Log::info("setup: messages " + step + " \u2192 exit " + std::to_string(out.status));
            self->redraw();
            self->refresh();
        });
    });
}

void SetupConsole::openMessages() {
    if (onOpenMessages) onOpenMessages();
}

void SetupConsole::showShape(const std::string& text, double seconds) {
    shape = text;
    redraw();
    speak("Tap the " + UnicodeText::lower(text) + " on your phone");
    // Every shape schedules its own hide, which also hides a later shape.
    std::weak_ptr<SetupConsole> weak = weak_from_this();
    RunLoop::main().after(seconds, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->shape.reset();
        self->redraw();
    });
}

}  // namespace vorn
