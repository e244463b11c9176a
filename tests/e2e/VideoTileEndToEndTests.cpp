// The video tile on the running desk, its player page in the real web engine. The machine is
// offline, so a loopback server of the test stands in for the video service: its "/iframe_api" is a
// player of the same interface around a <video> of a clip the test made (red, then blue), so the
// page's rotation, requests, errors and ends run as they would against the service. Through the desk
// driver and the `tv` verbs: the clip's colours in the screenshot, a request held by the page until
// its player is ready, a requested video's end and a missing video's error, mute and pause reaching
// the player; and the face's line when the player's script cannot be fetched or the engine is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/MediaClips.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "tests/e2e/DriverReadings.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// The player's interface as the page uses it, around one <video>. Every video id is the clip at
// "/clip/<id>.webm" (a missing one answers 404: error 100). It reports its state in the page's title
// ("player {…}") and becomes ready only once "/ready" answers, which the test holds back.
constexpr const char* kPlayerScript = R"JS((function(){
var root=document.currentScript.src.replace(/\/iframe_api.*$/,'');
function Player(id,o){
  var self=this,ev=o.events||{},pv=o.playerVars||{},v=document.createElement('video');
  v.style.cssText='position:absolute;left:0;top:0;width:100%;height:100%;object-fit:fill';
  v.autoplay=true;v.playsInline=true;v.muted=!!pv.mute;
  document.getElementById(id).appendChild(v);
  var series=(pv.playlist||'').split(',').filter(Boolean),at=Math.max(0,series.indexOf(o.videoId));
  var mode='series',state=-1,now=null,volume=100,ready=false;
  function report(){document.title='player '+JSON.stringify({ready:ready,state:state,now:now,mode:mode,muted:v.muted,volume:volume});}
  function fire(n){state=n;report();if(ev.onStateChange)ev.onStateChange({target:self,data:n});}
  function play(){var p=v.play();if(p)p.catch(function(){});}
  function load(vid,start){now=vid;state=-1;v.src=root+'/clip/'+encodeURIComponent(vid)+'.webm'+(start?'#t='+start:'');report();play();}
  v.addEventListener('playing',function(){fire(1);});
  v.addEventListener('pause',function(){if(!v.ended&&!v.error)fire(2);});
  v.addEventListener('ended',function(){var was=now;fire(0);if(now===was&&series.length){at=(at+1)%series.length;mode='series';load(series[at]);}});
  v.addEventListener('error',function(){if(ev.onError)ev.onError({target:self,data:100});});
  this.playVideo=play;
  this.pauseVideo=function(){v.pause();};
  this.getPlayerState=function(){return state;};
  this.mute=function(){v.muted=true;report();};
  this.unMute=function(){v.muted=false;report();};
  this.setVolume=function(n){volume=n;v.volume=n/100;report();};
  this.nextVideo=function(){if(!series.length)return;mode='series';at=(at+1)%series.length;load(series[at]);};
  this.loadVideoById=function(a){mode='video';load(a.videoId,a.startSeconds);};
  this.loadPlaylist=function(a,i){if(Array.isArray(a)){series=a;at=i||0;mode='series';load(series[at]);}else{mode='list';load(a.list);}};
  this.unloadModule=function(){};
  if(o.videoId)load(o.videoId);
  // Asked for once the page has loaded, so that the held answer does not hold its load back.
  function gate(){var g=document.createElement('script');g.src=root+'/ready';
    g.onload=function(){ready=true;report();if(ev.onReady)ev.onReady({target:self});};document.head.appendChild(g);}
  if(document.readyState==='complete')gate();else addEventListener('load',gate);
}
window.YT={Player:Player};
// As the service's script does, the page hears of the player once its document is there.
function go(){if(window.onYouTubeIframeAPIReady)onYouTubeIframeAPIReady();}
if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',go);else go();
})();)JS";

constexpr const char* kRotation = "redblueclip";
constexpr const char* kAsked = "askedclip01";
constexpr const char* kMissing = "missingvid0";

struct VideoTileEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-tv"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    std::atomic<bool> readyGate{false};
    std::string clip;
    test::LoopbackHTTPServer server{[this](const test::LoopbackHTTPServer::Request& request) { return serve(request); }};

    ~VideoTileEndToEnd() override { readyGate = true; }

    test::LoopbackHTTPServer::Reply serve(const test::LoopbackHTTPServer::Request& request) {
        const auto script = [](std::string body) {
            return test::LoopbackHTTPServer::Reply{200, std::move(body), 0, false, {{"Content-Type", "text/javascript"}}};
        };
        if (request.path == "/iframe_api") return script(kPlayerScript);
        if (request.path == "/ready") {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!readyGate && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return script("");
        }
        if (request.path.rfind("/clip/", 0) == 0 && request.path.find(kMissing) == std::string::npos && !clip.empty())
            return {200, readWholeFile(clip).value_or(""), 0, false, {{"Content-Type", "video/webm"}}};
        return {404, "no such thing"};
    }

    // What the page asked the server for, for a failure's message.
    std::string asked() const {
        std::string paths;
        for (const auto& request : server.requests()) paths += " " + request.path;
        return "requests:" + paths;
    }
    void configure(const std::string& playerHost) {
        std::filesystem::create_directories(home / ".config/vorn");
        EXPECT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml", "[tv]\nvideos = [\"" + std::string(kRotation) +
                                                                             "\"]\nvolume = 40\nplayer_host = \"" + playerHost + "\"\n"));
    }
    static bool started(RunningVorn& vorn) {
        return test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; }, 30);
    }
    static json tv(RunningVorn& vorn, const std::vector<std::string>& words) {
        json reply = vorn.control("tv", words);
        json data = reply.value("data", json());
        return data.is_string() ? json::parse(data.get<std::string>(), nullptr, false) : data;
    }
    // The stand-in player's state as its page's title reports it.
    static json player(RunningVorn& vorn) {
        for (const auto& view : vorn.ask({{"cmd", "web"}, {"do", "list"}}).value("views", json::array())) {
            const std::string title = view.value("title", "");
            if (title.rfind("player ", 0) == 0) return json::parse(title.substr(7), nullptr, false);
        }
        return json();
    }
    static bool playerIs(RunningVorn& vorn, const std::function<bool(const json&)>& check, double seconds = 30) {
        return test::eventually([&] {
            json state = player(vorn);
            return state.is_object() && check(state);
        }, seconds);
    }
    // Pixels of the clip's red and blue in the desk's screenshot.
    static int clipPixels(const Bitmap& shot) {
        int count = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const Color c = shot.pixel(x, y);
                const bool red = c.red > 0.8 && c.green < 0.2 && c.blue < 0.2;
                const bool blue = c.blue > 0.8 && c.red < 0.2 && c.green < 0.25;
                if (red || blue) ++count;
            }
        return count;
    }
};

TEST_F(VideoTileEndToEnd, ThePlayerPagePlaysTheClipAndAnswersTheVerbs) {
    std::filesystem::create_directories(home / "clips");
    clip = test::makeClip(home / "clips", test::clipNamed("vp8-vorbis.webm"));
    ASSERT_FALSE(clip.empty()) << "gst-launch-1.0 could not make the clip";
    configure(server.url());
    RunningVorn vorn{home.path()};
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_EQ(tv(vorn, {"toggle"}).value("on", false), true) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return tv(vorn, {"status"}).value("player", "") == "loaded"; }, 30)) << vorn.log() << asked();

    // Asked for before the player is ready: the page holds the request and plays it on ready.
    EXPECT_EQ(tv(vorn, {"play", kAsked}).value("playing", ""), kAsked);
    EXPECT_EQ(tv(vorn, {"status"}).value("playing", ""), kAsked);
    ASSERT_TRUE(playerIs(vorn, [](const json& p) { return p["now"] == kRotation && !p["ready"].get<bool>(); }))
        << player(vorn).dump() << vorn.log();
    readyGate = true;
    ASSERT_TRUE(playerIs(vorn, [](const json& p) { return p["ready"] == true && p["now"] == kAsked && p["state"] == 1; }))
        << player(vorn).dump() << vorn.log();
    EXPECT_EQ(player(vorn)["volume"], 40) << "the page's player takes the tile's volume";

    // The clip's colours are on screen, in the tile.
    std::optional<Bitmap> shot;
    ASSERT_TRUE(test::eventually([&] {
        shot = test::driverScreenshot(vorn, home / "shots", 1);
        return shot && clipPixels(*shot) > 5000;
    }, 30)) << (shot ? clipPixels(*shot) : -1);
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/video-tile.png");

    // The requested video ends: the tile forgets it and the page goes back to its rotation.
    ASSERT_TRUE(test::eventually([&] { return tv(vorn, {"status"}).value("playing", "") == "series"; }, 30)) << vorn.log();
    EXPECT_TRUE(playerIs(vorn, [](const json& p) { return p["mode"] == "series" && p["now"] == kRotation; }))
        << player(vorn).dump();

    // A video the service cannot find: its error reaches the tile, which reports it once.
    EXPECT_EQ(tv(vorn, {"play", kMissing}).value("playing", ""), kMissing);
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("VORN\u00B7TV could not play " + std::string(kMissing) + " (YouTube error 100)") != std::string::npos;
    }, 30)) << vorn.log();
    EXPECT_EQ(tv(vorn, {"status"}).value("playing", ""), "series");

    // Mute and pause reach the player, and come back.
    EXPECT_EQ(tv(vorn, {"mute"}).value("muted", false), true);
    EXPECT_TRUE(playerIs(vorn, [](const json& p) { return p["muted"] == true; })) << player(vorn).dump();
    EXPECT_EQ(tv(vorn, {"mute"}).value("muted", true), false);
    EXPECT_TRUE(playerIs(vorn, [](const json& p) { return p["muted"] == false; })) << player(vorn).dump();
    ASSERT_TRUE(playerIs(vorn, [](const json& p) { return p["state"] == 1; })) << player(vorn).dump();
    tv(vorn, {"pause"});
    EXPECT_TRUE(playerIs(vorn, [](const json& p) { return p["state"] == 2; })) << player(vorn).dump();
    tv(vorn, {"pause"});
    EXPECT_TRUE(playerIs(vorn, [](const json& p) { return p["state"] == 1; })) << player(vorn).dump();
    ASSERT_TRUE(vorn.stop().has_value());
}

TEST_F(VideoTileEndToEnd, TheFaceSaysWhyNothingCanPlay) {
    // Nothing listens where the player script is looked for: as offline as the service gets here.
    test::LoopbackHTTPServer nowhere{[](const test::LoopbackHTTPServer::Request&) { return test::LoopbackHTTPServer::Reply{404, "offline"}; }};
    struct Case {
        const char* name;
        const char* engine;  // VORN_WEB_ENGINE, or none set
        std::string line;
        const char* player;
    };
    const Case cases[] = {
        {"the player's script cannot be fetched", nullptr,
         "The video player could not be loaded from " + nowhere.url() + " \u2014 the TV needs the network to play.", "unavailable"},
        {"the engine is missing", "none", "The web engine is not installed \u2014 the TV cannot play.", "no engine"},
    };
    configure(nowhere.url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::ScopedEnv> engine;
        if (c.engine) engine.emplace("VORN_WEB_ENGINE", c.engine);
        RunningVorn vorn{home.path()};
        ASSERT_TRUE(vorn.ok());
        ASSERT_TRUE(started(vorn)) << vorn.log();
        ASSERT_EQ(tv(vorn, {"toggle"}).value("on", false), true) << vorn.log();
        EXPECT_TRUE(test::eventually([&] { return tv(vorn, {"status"}).value("player", "") == c.player; }, 30))
            << tv(vorn, {"status"}).dump() << vorn.log();
        EXPECT_TRUE(test::eventually([&] { return test::driverText(vorn, c.line).has_value(); }, 20))
            << json(test::driverTexts(vorn)).dump();
        if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
            if (auto shot = test::driverScreenshot(vorn, home / "shots", 1))
                (void)shot->writePNG(std::string(keep) + "/video-tile-" + (c.engine ? "no-engine" : "offline") + ".png");
        // Switched off for the next run to start without it.
        EXPECT_EQ(tv(vorn, {"toggle"}).value("on", true), false);
        ASSERT_TRUE(vorn.stop().has_value());
    }
}

}  // namespace
}  // namespace vorn
