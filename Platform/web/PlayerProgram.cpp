/*
 * Acts as the player page: fromPage reads the configuration out of the HTML, started sets two
 * timers on the view's run loop, and evaluate and drive then change what is playing. The rotation
 * through series runs while asked is null; a request made through play sets asked and holds the
 * rotation until drive ends or fails it. A request arriving before ready waits in pending. started
 * has to run before anything can play, because mayPlay is false without a view.
 */
#include "Platform/web/PlayerProgram.h"

#include <algorithm>

#include "Platform/core/RunLoop.h"

namespace vorn {

using nlohmann::json;

std::unique_ptr<PlayerProgram> PlayerProgram::fromPage(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"vorn-tv-config\">";
    size_t start = html.find(open);
    if (start == std::string::npos) return nullptr;
    start += open.size();
    size_t end = html.find("</script>", start);
    if (end == std::string::npos) return nullptr;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line turns into no program.
    json config = json::parse(html.substr(start, end - start), nullptr, false);
    if (config.is_discarded() || !config.is_object()) return nullptr;
    auto program = std::make_unique<PlayerProgram>();
    if (auto it = config.find("series"); it != config.end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string()) program->series.push_back(id.get<std::string>());
    if (auto it = config.find("muted"); it != config.end() && it->is_boolean()) program->muted = it->get<bool>();
    if (auto it = config.find("volume"); it != config.end() && it->is_number_integer()) program->volume = it->get<int>();
    // Looked up after series is filled, because the start id is turned into a position in it; an
    // id not in the list starts at 0.
    if (auto it = config.find("start"); it != config.end() && it->is_string()) {
        auto at = std::find(program->series.begin(), program->series.end(), it->get<std::string>());
        program->index = at == program->series.end() ? 0 : size_t(at - program->series.begin());
    }
    return program;
}

PlayerProgram::~PlayerProgram() {
    // The repeating callback holds a raw this, so it must not stay scheduled after the program is
    // gone.
    if (loop_ && timer_) loop_->cancel(timer_);
}

bool PlayerProgram::mayPlay() const {
    // The engine holds back media that waits for a gesture until the user clicks into the page.
    return view_ && (view_->mediaPlaysWithoutUserAction() || view_->hadUserGesture());
}

// A click before ready changes nothing here; the ready callback asks mayPlay, which checks the
// view's gesture flag.
void PlayerProgram::userGesture(WebView& view) {
    if (!ready || playing) return;
    playing = true;
    view.setNeedsDisplay();
}

void PlayerProgram::started(WebView& view) {
    loop_ = &view.loop();
    view_ = &view;
    // Expires together with the program, so a late callback returns before it touches this or the
    // view.
    std::weak_ptr<bool> alive = alive_;
    WebView* page = &view;
    view.loop().after(readyAfter, [this, alive, page] {
        if (alive.expired()) return;
        ready = true;
        playing = mayPlay();
        // Runs before the pending request is played, so that the request's video or list replaces
        // the rotation's entry in playingNow.
        resumeRotation();
        if (!pending.is_null()) {
            json request = pending;
            pending = nullptr;
            play(request);
        }
        page->setNeedsDisplay();
    });
    std::weak_ptr<bool> ticking = alive_;
    // Counted from started, not from ready: the first change is due at 180 seconds, 179 after the
    // player became ready. Ticks that come while paused or during a request are skipped, not made
    // up later.
    timer_ = view.loop().every(secondsPerVideo, [this, ticking, page] {
        if (ticking.expired() || !ready || !asked.is_null() || !playing) return;
        advance();
        page->setNeedsDisplay();
    });
}

void PlayerProgram::resumeRotation() {
    if (series.empty()) return;
    // The empty check above keeps size() - 1 from wrapping around.
    index = std::min(index, series.size() - 1);
    playingNow = {{"video", series[index]}};
}

void PlayerProgram::advance() {
    if (series.empty()) return;
    // Wraps at the end: with three videos, index 2 goes to 0.
    index = (index + 1) % series.size();
    playingNow = {{"video", series[index]}};
}

void PlayerProgram::play(const json& request) {
    asked = request;
    playing = mayPlay();
    // A string "video" wins when the request also has a "list".
    if (request.contains("video") && request["video"].is_string()) playingNow = {{"video", request["video"]}};
    else if (request.contains("list") && request["list"].is_string()) playingNow = {{"list", request["list"]}};
}

void PlayerProgram::evaluate(WebView& view, const std::string& script) {
    // Splits at the first and last parenthesis, so "vornVolume(30)" gives the name vornVolume and
    // the argument 30. Empty parentheses give null, and unparsable text a discarded value that
    // fails the type checks below.
    size_t open = script.find('('), close = script.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    std::string name = script.substr(0, open);
    json argument = close == open + 1 ? json() : json::parse(script.substr(open + 1, close - open - 1), nullptr, false);
    if (name == "vornPlay") {
        if (!argument.is_object()) return;
        // Only one request is held; a later one replaces it.
        if (!ready) pending = argument;
        else play(argument);
    } else if (!ready) {
        return;  // the page drops every other call until the player is ready
    } else if (name == "vornMute" && argument.is_boolean()) {
        muted = argument.get<bool>();
    } else if (name == "vornVolume" && argument.is_number_integer()) {
        volume = argument.get<int>();
        // Volume 0 leaves the mute flag as it was.
        if (volume > 0) muted = false;
    } else if (name == "vornNext") {
        if (asked.is_null()) advance();
    } else if (name == "vornToggle") {
        playing = !playing;
    }
    view.setNeedsDisplay();
}

std::vector<std::string> PlayerProgram::shown() const {
    std::vector<std::string> lines;
    std::string what = playingNow.contains("video")  ? "\u25B6 " + playingNow["video"].get<std::string>()
                       : playingNow.contains("list") ? "\u25B6 PLAYLIST " + playingNow["list"].get<std::string>()
                                                     : std::string("LOADING PLAYER");
    // When paused, the text up to the first space is cut, so "▶ abc" becomes "❚❚ abc".
    lines.push_back(playing || !ready ? what : "\u275A\u275A " + what.substr(what.find(' ') + 1));
    lines.push_back(muted ? "MUTED" : "VOLUME " + std::to_string(volume));
    return lines;
}

json PlayerProgram::drive(WebView& view, const json& request) {
    std::string what = request.value("do", std::string("state"));
    if (what == "fail") {
        if (asked.is_null()) return {{"reported", false}};
        asked = nullptr;
        int code = request.contains("code") && request["code"].is_number_integer() ? request["code"].get<int>() : 100;
        view.postScriptMessage("vorn", {{"error", code}}, view.pageOrigin());
        // The rotation restarts at its first video, not where the request interrupted it.
        index = 0;
        resumeRotation();
        return {{"reported", true}};
    }
    if (what == "end") {
        // Only a requested video reports its end; a requested playlist just goes back to the rotation.
        bool video = !asked.is_null() && asked.contains("video") && asked["video"].is_string();
        if (asked.is_null()) return {{"reported", false}};
        asked = nullptr;
        if (video) view.postScriptMessage("vorn", {{"ended", 1}}, view.pageOrigin());
        index = 0;
        resumeRotation();
        return {{"reported", video}};
    }
    // Any other "do", or none, only reads the state.
    return {{"ready", ready},     {"muted", muted},   {"volume", volume}, {"playing", playing},
            {"now", playingNow},  {"asked", asked},   {"series", series}};
}

}  // namespace vorn
