#pragma once
// What the application shell asks of the desk (the window manager and the services it owns): its
// start and shutdown steps, the operations the hot-key actions and the status menu run, and the
// state the menu shows. Every operation has a logging stand-in here, so an operation the window
// manager does not offer yet logs "interim: <call>" instead of doing nothing silently; the adapter
// over the real window manager (WindowManagerDesk) overrides what exists. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/config/VornConfig.h"
#include "VornCore/geometry/Rect.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/LayoutKind.h"
#include "VornCore/shell/TargetDisplay.h"

namespace vorn {

class CommsWatcher;
class ThemeLookHost;

// What the Layout submenu shows for one display.
struct LayoutModel {
    LayoutKind kind = LayoutKind::dwindle;
    std::vector<std::string> shapes;   // desk shapes offered for master-centre
    std::vector<std::string> presets;  // dwindle presets
    std::optional<std::string> current;
};

class ShellDesk {
public:
    virtual ~ShellDesk() = default;

    // ---- Start and shutdown.
    virtual void start() { standIn("start()"); }
    virtual void apply(const VornConfig&) { standIn("apply(config:)"); }
    virtual void persist() { standIn("persist()"); }
    // Cancels the pending debounced state write and writes the state file at once.
    virtual void writeStateNow() { standIn("store.writeNow()"); }
    virtual void stopSubscribers() { standIn("socket.stopSubscribers()"); }
    virtual int releaseWindowsForQuit() { standIn("releaseWindowsForQuit()"); return 0; }
    virtual void armWake() { standIn("ask.armWake()"); }
    virtual void armRing() { standIn("ring.armZire()"); }
    // The window manager's callback that runs a desk action through the delegate.
    virtual void setPerformAction(std::function<void(Hotkeys::Action)>) { standIn("performAction ="); }
    // How the desk has the status menu rebuilt (after a comms change).
    virtual void setMenuRebuild(std::function<void()>) {}
    virtual int screenCount() const { return 0; }

    // ---- Desk actions (hot keys, leader, menu).
    virtual void toggleLayout() { standIn("toggleLayout()"); }
    virtual void reconcile() { standIn("reconcile()"); }
    virtual void applyLayout(bool animated) { standIn(std::string("applyLayout(animated: ") + (animated ? "true" : "false") + ")"); }
    virtual void toggleGaps() { standIn("toggleGaps()"); }
    virtual void toggleChrome() { standIn("toggleChrome()"); }
    virtual void focus(int offset) { standIn("focus(offset: " + std::to_string(offset) + ")"); }
    virtual void swap(int offset) { standIn("swap(offset: " + std::to_string(offset) + ")"); }
    virtual void resize(double by) { standIn(std::string("resize(by: ") + (by < 0 ? "-0.1" : "0.1") + ")"); }
    virtual void toggleSplit() { standIn("toggleSplit()"); }
    virtual bool mouseFocusOn() const { return mouseFocus_; }
    virtual void setMouseFocusOn(bool on) { mouseFocus_ = on; }
    virtual void nextTheme() { standIn("nextTheme()"); }
    virtual bool alertOn() const { return false; }
    virtual void setAlert(bool on) { standIn(std::string("setAlert(") + (on ? "true" : "false") + ", owner: nil)"); }
    virtual void toggleExemptFocused() { standIn("toggleExemptFocused()"); }
    virtual void summonFloats() { standIn("summonFloats()"); }
    virtual void tvKey() { standIn("tvKey()"); }
    virtual bool hasVideo() const { return false; }
    virtual void videoToggleMute() { standIn("video.toggleMute()"); }
    virtual void videoAdjustVolume(int by) { standIn("video.adjustVolume(by: " + std::to_string(by) + ")"); }
    virtual void videoNext() { standIn("video.evaluate(vornNext())"); }
    virtual std::optional<uint32_t> focused() const { return std::nullopt; }
    virtual void setCentre(uint32_t id) { standIn("setCentre(" + std::to_string(id) + ", on: nil)"); }
    virtual void toggleWebPanel(const std::string& name) { standIn("toggleWebPanel(" + name + ")"); }
    virtual void closePanel(uint32_t id) { standIn("closePanel(" + std::to_string(id) + ")"); }
    virtual void cycleWorkspace(int by) { standIn("cycleWorkspace(" + std::to_string(by) + ")"); }
    virtual void cycleWallpaper() { standIn("wallpaper.cycle()"); }
    virtual void saveTileProfile(const std::string& name) { standIn("saveTileProfile(named: " + name + ")"); }
    virtual void recallTileProfile(const std::string& name) { standIn("recallTileProfile(named: " + name + ")"); }
    virtual void deleteTileProfile(const std::string& name) { standIn("deleteTileProfile(named: " + name + ")"); }
    virtual void moveFocused(int direction) { standIn("moveFocused(" + std::to_string(direction) + ")"); }
    virtual void showFind() { standIn("showFind()"); }
    virtual void toggleBridge() { standIn("toggleBridge()"); }
    virtual void toggleLink() { standIn("toggleLink(focus: nil)"); }
    virtual void openLayoutPicker() { standIn("openLayoutPicker(on: nil, anchor: nil)"); }
    virtual void toggleMessages() { standIn("toggleMessages()"); }
    virtual void ringPress() { standIn("ring.press(hold: nil, at: nil)"); }
    virtual void switchWorkspace(int index) { standIn("switchWorkspace(to: " + std::to_string(index) + ")"); }
    virtual void moveWindow(uint32_t id, int index) {
        standIn("moveWindow(" + std::to_string(id) + ", toWorkspace: " + std::to_string(index) + ")");
    }

    // ---- Menu entries' operations and state.
    virtual void flashConsoles(const std::string& text) { standIn("flashConsoles(" + text + ")"); }
    virtual void toggleCloudflare() { standIn("toggleCloudflare()"); }
    virtual void toggleTollo() { standIn("toggleTollo()"); }
    virtual void toggleSetup() { standIn("toggleSetup()"); }
    virtual void presentAsk() { standIn("ask.panel.present(on: main, focus: true)"); }
    virtual void refreshAllLists() { standIn("refreshAllLists()"); }
    virtual void setMessagesPrivacy(bool on) { standIn(std::string("messages.setPrivacy(") + (on ? "true" : "false") + ")"); }
    // Opens or closes the feedback card next to a rectangle in bottom-left-origin screen coordinates.
    virtual void toggleFeedback(const Rect& near) {
        standIn("cards.toggleFeedback(near: " + std::to_string(int(near.x)) + "," + std::to_string(int(near.y)) + ")");
    }
    virtual bool bridgeOpen() const { return false; }
    virtual bool linkOpen() const { return false; }
    virtual bool cloudflareOpen() const { return false; }
    // Whether a Cloudflare token is stored, as last checked (never blocks).
    virtual bool cloudflareTokenPresent() const { return false; }
    virtual bool tolloOpen() const { return false; }
    virtual std::set<std::string> openWebPanels() const { return {}; }
    virtual bool messagesOnDesk() const { return false; }
    // The Messages tile's privacy blur; none while the tile is closed.
    virtual std::optional<bool> messagesPrivacy() const { return std::nullopt; }
    virtual CommsWatcher* comms() { return nullptr; }
    // What runs after a comms change the status menu shows (the menu is rebuilt).
    virtual void setCommsMenuChanged(std::function<void()>) {}
    virtual ThemeLookHost* lookHost() { return nullptr; }
    // The agent integration's row of the doctor report (the delegate's).
    virtual void setDoctorAgents(std::function<nlohmann::json()>) {}
    // What runs after a look change the status item shows (its mark is redrawn, its menu rebuilt).
    virtual void setLookChanged(std::function<void()>) {}

    // ---- Displays and the Layout submenu.
    virtual std::optional<std::string> displayOf(uint32_t) const { return std::nullopt; }
    virtual std::vector<TargetDisplay::Candidate> displays() const { return {}; }
    virtual std::optional<std::string> mainDisplay() const { return std::nullopt; }
    virtual double primaryHeight() const { return 0; }
    // The console's cog pad on a display, top-left-origin desk coordinates.
    virtual std::optional<Rect> cogRect(const std::string&) const { return std::nullopt; }
    virtual std::optional<LayoutModel> layoutModel(const std::string&) { return std::nullopt; }
    virtual void setLayoutKind(LayoutKind kind) { standIn("setLayoutKind(" + std::string(rawValue(kind)) + ")"); }
    virtual void applyDwindlePreset(const std::string& preset, const std::string& display) {
        standIn("applyDwindlePreset(" + preset + ", on: " + display + ")");
    }
    virtual bool applyShape(const std::string& spec, const std::string& display, bool persistToConfig) {
        standIn("applyShape(" + spec + ", on: " + display + ", persistToConfig: " + (persistToConfig ? "true" : "false") + ")");
        return false;
    }

    // Set by the delegate while the status menu is open, and after it closed.
    bool vornMenuOpen = false;
    double followQuietUntil = 0;
    // Told after the delegate changed the two above.
    virtual void menuStateChanged() {}
    // The status mark's workspace: `handler` hears the shown workspace (from 1) after each switch.
    virtual void onWorkspaceShown(std::function<void(int shown)>) {}

protected:
    // What an operation the desk does not offer yet does: one log line naming the call.
    virtual void standIn(const std::string& call);

private:
    bool mouseFocus_ = false;
};

}  // namespace vorn
