// The status item: its mark, the menu tree built whole by makeMenu(), the Layout submenu filled as it
// opens, and the menu's open and close callbacks.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/system/LaunchAgentService.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/base/Log.h"
#include "Vorn/widgets/MenuAction.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "Vorn/shell/AgentSupportFlow.h"
#include "Vorn/shell/UpdateFlow.h"
#include "VornCore/shell/AgentSupport.h"
#include "VornCore/shell/StatusMark.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using Action = Hotkeys::Action;

namespace {

Color colour(const SRGBColour& c) { return Color::rgb(c.r, c.g, c.b, c.a); }

// There is no default case, so a compiler can warn when a look is added without a caption. The
// last return serves a value outside the listed ones.
const char* lookCaption(ThemeLook look) {
    switch (look) {
        case ThemeLook::st: return "full panel chrome";
        case ThemeLook::dash: return "black, red scanner";
        case ThemeLook::cassette: return "lean amber chrome \u2014 the desktop shows through";
        case ThemeLook::plain: return "no chrome \u2014 just tiling";
    }
    return "";
}

// An empty result has a meaning for themeMenu(): the look has no palettes to choose from and
// becomes a plain item instead of a submenu. Cassette takes the full list with the dash palettes
// appended, which is why that menu labels those separately.
std::vector<Palette> palettesFor(ThemeLook look) {
    switch (look) {
        case ThemeLook::st: return Palette::inFamily(ThemeFamily::dovar);
        case ThemeLook::dash: return Palette::inFamily(ThemeFamily::dash);
        case ThemeLook::cassette: {
            std::vector<Palette> all = Palette::all();
            all.insert(all.end(), Palette::dash().begin(), Palette::dash().end());
            return all;
        }
        case ThemeLook::plain: break;
    }
    return {};
}

}  // namespace

// ---- The mark.

std::string AppDelegate::statusMarkText() const { return StatusMark::text(Theme::plain, shownWorkspace, unreadTexts); }

// The item has to exist before the mark is drawn, since drawStatusMark() returns at once without
// one. makeMenu() uses agentSupport and updates unchecked, so both must be set before this runs.
void AppDelegate::setupStatusItem() {
    statusItem = StatusBar::system().statusItem(StatusItem::variableLength);
    drawStatusMark();
    statusItem->menu = makeMenu();
}

// Redraws the whole mark from the current workspace and unread count. The bitmap holds two pixels
// per point, so a mark 40 points wide is 80 pixels across, and the image is given the same scale
// to keep its size in points.
void AppDelegate::drawStatusMark() {
    if (!statusItem) return;
    AttributedString text(statusMarkText(), TextAttributes(Theme::display(13), Color::black(), 0.8));
    double width = StatusMark::width(text.width());
    const double height = StatusMark::height, scale = 2;
    Bitmap pixels(static_cast<int>(width * scale), static_cast<int>(height * scale));
    {
        // The context has its own block so that it is finished with the bitmap before the pixels
        // are moved into the image.
        GraphicsContext ctx(pixels, scale);
        FontMetrics m = Theme::display(13).metrics();
        // Centred horizontally; the capital height centred vertically (y grows downward here).
        double baseline = height / 2 + m.capHeight / 2;
        // The text is placed by its top edge, so the ascender is taken off the baseline. With a
        // height of 22, a capital height of 10 and an ascender of 13, the baseline is 16 and the
        // text starts at 3; the capitals then span 6 to 16, centred on 11.
        ctx.draw(text, CGPoint(width / 2 - text.width() / 2, baseline - m.ascender));
    }
    statusItem->button().image = Image(std::move(pixels), scale);
    statusItem->button().imageOnly = true;
    statusItem->button().title.clear();
    // As a template, the image serves as a mask for the menu bar to tint, so the black used above
    // is not the colour finally seen.
    statusItem->imageIsTemplate = true;
    // The menu bar keeps a picture of its items: it shows the new mark once told.
    statusItem->button().setNeedsDisplay();
}

// ---- Items.

std::shared_ptr<MenuItem> AppDelegate::dovarHeader(const std::string& title, int accent) {
    std::string upper = UnicodeText::upper(title);
    auto item = MenuItem::make(upper);
    item->attributedTitle = AttributedString(upper, TextAttributes(Theme::display(11), colour(Theme::accent(accent)), 1.8));
    // A header is only a label. The disabled state holds because newMenu() turns automatic
    // enabling off.
    item->isEnabled = false;
    return item;
}

// The closure holds the delegate weakly: the delegate keeps the status item, which keeps the menu
// and its closures, so a strong capture would make a cycle. A pick that arrives after the delegate
// is gone does nothing.
std::shared_ptr<MenuItem> AppDelegate::action(const std::string& title, void (AppDelegate::*method)()) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    return MenuAction::item(title, [weak, method] {
        if (auto self = weak.lock()) ((*self).*method)();
    });
}

// For handlers shared by several items or needing to change the item: the picked item is passed
// on, and its representedObject or state tells them apart.
std::shared_ptr<MenuItem> AppDelegate::senderAction(const std::string& title, void (AppDelegate::*method)(MenuItem&)) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    return MenuItem::make(title, [weak, method](MenuItem& sender) {
        if (auto self = weak.lock()) ((*self).*method)(sender);
    });
}

// Shows the name in capitals but keeps the original spelling in representedObject, because
// capitals cannot be turned back: "Mail" and "mail" both read "MAIL". Handlers should take the
// name from there, never from the title.
std::shared_ptr<MenuItem> AppDelegate::namedItem(const std::string& name, std::function<void(MenuItem&)> run) {
    std::string upper = UnicodeText::upper(name);
    auto item = MenuItem::make(upper, std::move(run));
    item->attributedTitle = AttributedString(upper, TextAttributes(Theme::display(13), Color::white(0.1), 1.2));
    item->representedObject = name;
    return item;
}

// All hot-key items run the same closure, so the tag is what identifies the action. The label is
// read once, here, and changed bindings show only after the menu is rebuilt. Before the registry
// exists the default label is used.
void AppDelegate::addHotkeyItem(Menu& menu, Action a) {
    std::string title = hotkeys ? hotkeys->displayLabel(a) : HotkeyRegistry::defaultLabel(a);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto item = MenuItem::make(title, [weak](MenuItem& sender) {
        if (auto self = weak.lock()) self->menuAction(sender);
    });
    item->tag = static_cast<int>(rawValue(a));
    menu.addItem(item);
}

static std::shared_ptr<MenuItem> submenuItem(const std::string& title, std::shared_ptr<Menu> submenu) {
    submenu->title = title;
    auto item = MenuItem::make(title);
    item->setSubmenu(std::move(submenu));
    return item;
}

// Automatic enabling is off so that isEnabled stays as set by hand, which the headers and notes
// rely on. Create new submenus through this helper to keep that true.
static std::shared_ptr<Menu> newMenu() {
    auto menu = Menu::make();
    menu->autoenablesItems = false;
    return menu;
}

// Needed after any change to what the menu shows, since titles and check marks are fixed when it
// is built. Before the status item is set up there is nothing to replace.
void AppDelegate::rebuildMenu() {
    if (!statusItem) return;
    // A menu showing while it is rebuilt closes now, while it is still the status menu: it leaves the
    // screen at once and its close is heard as the status menu's, rather than it standing dead on
    // the screen until something next looks at it.
    if (statusItem->menu && statusItem->menu->isOpen()) statusItem->menu->close();
    // The swap comes after the close because menuDidClose() ignores a menu that is no longer the
    // status item's. Swapped first, the old menu's close would go unheard and wm->vornMenuOpen
    // would stay true.
    statusItem->menu = makeMenu();
}

// ---- The tree.

std::shared_ptr<Menu> AppDelegate::makeMenu() {
    auto menu = newMenu();
    // Being the delegate of the top menu brings its open and close calls here; the Layout submenu
    // gets the same delegate below so that it can be filled on demand.
    menu->delegate = this;
    auto on = [](std::shared_ptr<MenuItem> item, bool state) {
        item->state = state ? ControlState::on : ControlState::off;
        return item;
    };
    // AI.
    menu->addItem(dovarHeader("AI", 0));
    // The desk may not exist yet when the menu is built, so each reading of it is guarded by wm
    // and the item then shows as off.
    menu->addItem(on(action("Agent Comm Bus  \u00b7  VORN\u00b7BRIDGE", &AppDelegate::toggleBridgeAction), wm && wm->bridgeOpen()));
    menu->addItem(on(action("DERODADODE  \u00b7  every agent, tabbed", &AppDelegate::toggleMultiTermAction), wm && wm->linkOpen()));
    // An unset service and a check that gives no answer both arrive as none, so the title is
    // chosen from the same three cases either way.
    std::optional<bool> devTools = services_.developerTools ? services_.developerTools() : std::nullopt;
    menu->addItem(action(AgentSupport::menuTitle(agentSupport->consent(), agentSupport->last(), devTools), &AppDelegate::agentSupportAction));
    menu->addItem(action("Ask the computer\u2026  (or the mic by COMMS)", &AppDelegate::askAction));
    menu->addItem(on(senderAction("Wake word: \u201cComputer\u201d  (built-in mic, opt-in)", &AppDelegate::toggleWake),
                     UserDefaults::standard().boolFor("voice.wake", false)));
    menu->addItem(MenuItem::separator());
    // A service that is set decides alone, even when it says no; the desk is asked only when the
    // service is unset. With neither, the result is false and the tile is not offered.
    const bool cloudflareToken = services_.cloudflareTokenPresent ? services_.cloudflareTokenPresent()
                                                                  : wm && wm->cloudflareTokenPresent();
    if (cloudflareToken) {
        menu->addItem(on(action("Cloudflare  \u00b7  VORN\u00b7CLOUDFLARE", &AppDelegate::toggleCloudflareAction), wm && wm->cloudflareOpen()));
        // The separator is added inside the condition, so a hidden section does not leave two
        // separators in a row.
        menu->addItem(MenuItem::separator());
    }
    // Only the file's presence is tested, at build time. A file that appears later shows its item
    // after the next rebuild.
    if (Paths::exists(Paths::join(Paths::home(), ".tollo/satellite.json"))) {
        menu->addItem(on(action("Fleet comms  \u00b7  VORN\u00b7TOLLO", &AppDelegate::toggleTolloAction), wm && wm->tolloOpen()));
        menu->addItem(MenuItem::separator());
    }
    // Desk.
    menu->addItem(dovarHeader("Desk", 1));
    menu->addItem(submenuItem("Profiles", profilesMenu()));
    // Layout starts empty and is filled by menuNeedsUpdate() each time it is about to show,
    // because its contents depend on the display in use at that moment. layoutMenu only observes
    // it; the parent item owns it, so the handle expires with the old tree.
    auto layout = newMenu();
    layout->delegate = this;
    layoutMenu = layout;
    menu->addItem(submenuItem("Layout", layout));
    auto focusMove = newMenu();
    for (Action a : {Action::focusNext, Action::focusPrev, Action::swapNext, Action::swapPrev, Action::grow, Action::shrink,
                     Action::toggleMouseFocus, Action::summonFloats, Action::toggleExempt, Action::closePanel})
        addHotkeyItem(*focusMove, a);
    menu->addItem(submenuItem("Focus \u00b7 Move", focusMove));
    auto workspaces = newMenu();
    addHotkeyItem(*workspaces, Action::wsNext);
    addHotkeyItem(*workspaces, Action::wsPrev);
    menu->addItem(submenuItem("Workspaces", workspaces));
    menu->addItem(submenuItem("Panels", panelsMenu()));
    menu->addItem(MenuItem::separator());
    // VORN.
    menu->addItem(dovarHeader("VORN", 2));
    menu->addItem(submenuItem("Theme  \u00b7  " + std::string(rawValue(ThemeLooks::current())), themeMenu()));
    menu->addItem(submenuItem("Motion  \u00b7  " + UnicodeText::upper(rawValue(PerfStill::level())), motionMenu()));
    std::string spectrumState = services_.spectrumState ? services_.spectrumState() : "";
    // rfind with position 0 tests for a prefix: "refused by system" matches, "was refused" does
    // not. An empty state, as when the service is unset, matches neither and keeps the ordinary
    // title.
    bool needsGrant = spectrumState.rfind("refused", 0) == 0 || spectrumState.rfind("stopped", 0) == 0;
    menu->addItem(on(senderAction(needsGrant ? "Audio spectrum (needs Screen & System Audio Recording)" : "Audio spectrum in the rail seam",
                                  &AppDelegate::toggleSpectrum),
                     ConsoleWindow::spectrumOn));
    menu->addItem(on(senderAction("Snap windows  (no window animations)", &AppDelegate::toggleSnap),
                     UserDefaults::standard().boolFor("snap.windows", false)));
    auto alertWallpaper = newMenu();
    addHotkeyItem(*alertWallpaper, Action::toggleAlert);
    addHotkeyItem(*alertWallpaper, Action::cycleWallpaper);
    menu->addItem(submenuItem("Alert \u00b7 Wallpaper", alertWallpaper));
    auto tv = newMenu();
    for (Action a : {Action::videoToggle, Action::videoMute, Action::videoUp, Action::videoDown, Action::videoNext})
        addHotkeyItem(*tv, a);
    menu->addItem(submenuItem("VORN\u00b7TV", tv));
    menu->addItem(MenuItem::separator());
    // System.
    menu->addItem(dovarHeader("System", 3));
    menu->addItem(action("SETUP\u2026", &AppDelegate::openSetup));
    // Without a desk the COMMS entry is left out altogether. With a desk but no watcher it still
    // appears, shown as OFF.
    if (wm) {
        CommsWatcher* comms = wm->comms();
        bool enabled = comms && comms->enabled();
        menu->addItem(submenuItem(enabled ? "COMMS  \u00b7  ON" : "COMMS  \u00b7  OFF", commsMenu()));
    }
    // Only the enabled status earns the check mark; any other status, or no service at all, shows
    // as off.
    bool keptAlive = services_.keepAlive && services_.keepAlive->status() == LaunchAgentService::Status::enabled;
    menu->addItem(on(senderAction("Keep running (login item, relaunch if killed)", &AppDelegate::toggleKeepAlive), keptAlive));
    // When an update is known its version joins the title, so a value of 2.1 reads "(2.1
    // available)". The item itself works the same with or without one.
    menu->addItem(action(updates->available ? "Check for updates\u2026  (" + *updates->available + " available)" : "Check for updates\u2026",
                         &AppDelegate::checkUpdatesAction));
    addHotkeyItem(*menu, Action::cheatSheet);
    if (!services_.commandKeyName.empty()) {
        // Said once, beside the cheat sheet: the ⌘ of every key shown here is this platform's own key.
        auto note = MenuItem::make("\u2318 in these keys is the " + services_.commandKeyName + " key");
        note->isEnabled = false;
        menu->addItem(note);
    }
    menu->addItem(action("Send feedback\u2026", &AppDelegate::feedbackAction));
    addHotkeyItem(*menu, Action::quit);
    return menu;
}

// Builds a flat menu whose items differ only by name, for the delete and remove lists. The name is
// stored as a std::string beside the title, so one handler serves the whole list.
std::shared_ptr<Menu> AppDelegate::namesMenu(const std::vector<std::string>& names, void (AppDelegate::*method)(MenuItem&)) {
    auto menu = newMenu();
    for (const auto& name : names) {
        auto item = senderAction(name, method);
        item->representedObject = name;
        menu->addItem(item);
    }
    return menu;
}

std::shared_ptr<Menu> AppDelegate::profilesMenu() {
    auto menu = newMenu();
    // With no saved profiles the menu shrinks to the save item and the two quick actions: the
    // list, its separator and the Delete submenu all depend on names being non-empty.
    std::vector<std::string> names = services_.tileProfiles ? services_.tileProfiles() : std::vector<std::string>{};
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    for (const auto& name : names)
        menu->addItem(namedItem(name, [weak](MenuItem& sender) {
            if (auto self = weak.lock()) self->profileAction(sender);
        }));
    if (!names.empty()) menu->addItem(MenuItem::separator());
    menu->addItem(action("Save current as\u2026", &AppDelegate::saveProfilePrompt));
    addHotkeyItem(*menu, Action::quickSave);
    addHotkeyItem(*menu, Action::quickRecall);
    if (!names.empty()) menu->addItem(submenuItem("Delete profile", namesMenu(names, &AppDelegate::deleteProfileAction)));
    return menu;
}

std::shared_ptr<Menu> AppDelegate::panelsMenu() {
    auto menu = newMenu();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Open panels are read once into a local set, so the check marks of one build come from the
    // same reading.
    std::set<std::string> open = wm ? wm->openWebPanels() : std::set<std::string>{};
    for (size_t i = 0; i < webPanelCatalog.size(); ++i) {
        const auto& entry = webPanelCatalog[i];
        auto item = namedItem(entry.name, [weak](MenuItem& sender) {
            if (auto self = weak.lock()) self->panelToggleAction(sender);
        });
        // Google Messages has a second test because it can be on the desk without being listed
        // among the open web panels.
        bool isOpen = wm && (open.count(entry.name) || (entry.name == WebPanelCatalog::googleMessages && wm->messagesOnDesk()));
        item->state = isOpen ? ControlState::on : ControlState::off;
        // Only the first two catalogue entries have a chord: index 0 goes with panel1 and index 1
        // with panel2. Reordering the catalogue therefore changes which panel shows which key. An
        // entry without a chord keeps its plain title.
        if (i < 2 && hotkeys) {
            if (auto chord = hotkeys->chordText(i == 0 ? Action::panel1 : Action::panel2)) {
                std::string title = *chord + "  " + UnicodeText::upper(entry.name);
                // Both titles are replaced together so that they agree. representedObject still
                // holds the bare name, so the chord never reaches the toggle handler.
                item->title = title;
                item->attributedTitle = AttributedString(title, TextAttributes(Theme::display(13), Color::white(0.1), 1.2));
            }
        }
        menu->addItem(item);
    }
    if (wm && config().effective().messagesProvider) {
        auto privacy = action("Messages privacy blur  (\u2318\u21e7P)", &AppDelegate::toggleMessagesPrivacy);
        // An unknown privacy state counts as off.
        privacy->state = wm->messagesPrivacy().value_or(false) ? ControlState::on : ControlState::off;
        menu->addItem(privacy);
    }
    menu->addItem(MenuItem::separator());
    menu->addItem(action("Add web panel\u2026", &AppDelegate::addPanelPrompt));
    // Built-in panels cannot be removed here, so only the others are collected, and the submenu is
    // left out when there are none.
    std::vector<std::string> removable;
    for (const auto& e : webPanelCatalog)
        if (!e.builtIn) removable.push_back(e.name);
    if (!removable.empty()) menu->addItem(submenuItem("Remove panel", namesMenu(removable, &AppDelegate::removePanelAction)));
    return menu;
}

std::shared_ptr<Menu> AppDelegate::themeMenu() {
    auto menu = newMenu();
    addHotkeyItem(*menu, Action::nextTheme);
    menu->addItem(MenuItem::separator());
    ThemeLook current = ThemeLooks::current();
    std::string currentPalette = Theme::palette().qualifiedName();
    for (ThemeLook look : {ThemeLook::st, ThemeLook::dash, ThemeLook::cassette, ThemeLook::plain}) {
        std::string name(rawValue(look));
        std::string title = name + "  \u2014  " + lookCaption(look);
        auto palettes = palettesFor(look);
        if (palettes.empty()) {
            auto item = senderAction(title, &AppDelegate::lookAction);
            // A look without palettes carries just its name, while a palette item further down
            // carries the look and the palette joined by a bar. lookAction therefore receives two
            // forms, and both must stay readable to it.
            item->representedObject = name;
            item->state = look == current ? ControlState::on : ControlState::off;
            menu->addItem(item);
            continue;
        }
        auto sub = newMenu();
        for (const auto& p : palettes) {
            // Cassette mixes palette families in one list, so the dash ones are marked there;
            // under the dash look itself the mark would add nothing.
            std::string ptitle = p.name + (look == ThemeLook::cassette && p.family == ThemeFamily::dash ? "  (DASH)" : "");
            auto item = senderAction(ptitle, &AppDelegate::lookAction);
            item->representedObject = name + "|" + p.qualifiedName();
            // Both look and palette must match, because a dash palette is offered under dash and
            // under cassette. Testing the palette alone would check it in both submenus.
            item->state = look == current && p.qualifiedName() == currentPalette ? ControlState::on : ControlState::off;
            sub->addItem(item);
        }
        auto item = MenuItem::make(title);
        sub->title = "";
        item->setSubmenu(sub);
        // The parent is checked as well, so the current look can be seen without opening its
        // submenu.
        item->state = look == current ? ControlState::on : ControlState::off;
        menu->addItem(item);
    }
    return menu;
}

std::shared_ptr<Menu> AppDelegate::motionMenu() {
    auto menu = newMenu();
    for (MotionLevel level : {MotionLevel::low, MotionLevel::medium, MotionLevel::high}) {
        auto item = senderAction(std::string(title(level)), &AppDelegate::setMotion);
        // The raw value is stored rather than the shown title, so the wording can change without
        // affecting what the handler reads.
        item->representedObject = std::string(rawValue(level));
        item->state = level == PerfStill::level() ? ControlState::on : ControlState::off;
        menu->addItem(item);
    }
    return menu;
}

std::shared_ptr<Menu> AppDelegate::commsMenu() {
    auto menu = newMenu();
    CommsWatcher* comms = wm ? wm->comms() : nullptr;
    bool enabled = comms && comms->enabled();
    auto toggle = action("COMMS \u2014 file notifications off-screen", &AppDelegate::toggleComms);
    toggle->state = enabled ? ControlState::on : ControlState::off;
    menu->addItem(toggle);
    // This return also guards what follows: enabled is true only when comms is non-null, so the
    // rest may use the pointer unchecked. While COMMS is off, the menu is just its switch.
    if (!enabled) return menu;
    menu->addItem(MenuItem::separator());
    const auto& known = comms->queue.knownApps();  // a std::set: sorted ascending
    if (known.empty()) {
        auto none = MenuItem::make("No notifications seen yet");
        none->isEnabled = false;
        menu->addItem(none);
    }
    for (const auto& app : known) {
        CommsRoute route = comms->queue.route(app);
        // Pass is shown as the bare application name; any other route is appended in capitals, so
        // the applications treated specially stand out in the list.
        std::string title = route == CommsRoute::pass ? app : app + "  \u00b7  " + UnicodeText::upper(rawValue(route));
        auto routes = newMenu();
        for (CommsRoute r : allCommsRoutes) {
            const char* t = r == CommsRoute::route  ? "Route \u2014 file it, clear the banner"
                            : r == CommsRoute::mute ? "Mute \u2014 file it quietly"
                                                    : "Pass \u2014 leave it to macOS";
            auto item = senderAction(t, &AppDelegate::commsRouteAction);
            // Two strings are stored here, the application first and the route second, because the
            // handler needs both. pickedText() would return none for such an item, as it accepts a
            // single string only.
            item->representedObject = std::vector<std::string>{app, std::string(rawValue(r))};
            item->state = r == route ? ControlState::on : ControlState::off;
            routes->addItem(item);
        }
        menu->addItem(submenuItem(title, routes));
    }
    return menu;
}

// ---- Target display and the Layout submenu.

std::optional<std::string> AppDelegate::targetDisplay() {
    // Gathers the candidates for TargetDisplay::choose: the focused window's display if there is
    // one, the pointer, and the main display. Without a desk there are no displays to choose from,
    // so the result is none.
    if (!wm) return std::nullopt;
    std::optional<std::string> focusedDisplay;
    if (auto id = wm->focused()) focusedDisplay = wm->displayOf(*id);
    // With no mouse service the pointer is put a billion points off to the lower left, where no
    // real display lies, so it cannot pick one by accident. Pointer coordinates count from the
    // bottom left, and the primary height goes along with them.
    CGPoint mouse = services_.mouseLocation ? services_.mouseLocation() : CGPoint(-1e9, -1e9);
    return TargetDisplay::choose(focusedDisplay, mouse.x, mouse.y, wm->primaryHeight(), wm->displays(), wm->mainDisplay());
}

void AppDelegate::menuNeedsUpdate(Menu& menu) {
    auto layout = layoutMenu.lock();
    // The delegate serves the top menu too, so anything but the current Layout submenu is turned
    // away here. Without this test the code below would empty the whole status menu.
    if (!layout || layout.get() != &menu || !wm) return;
    auto display = targetDisplay();
    if (!display) return;
    auto model = wm->layoutModel(*display);
    if (!model) return;
    // The old items go only once a display and its model are in hand. Any earlier return leaves
    // the submenu as it last stood instead of blank.
    menu.removeAllItems();
    for (LayoutKind kind : {LayoutKind::dwindle, LayoutKind::masterCenter}) {
        auto item = senderAction(kind == LayoutKind::dwindle ? "DWINDLE" : "MASTER\u00b7C", &AppDelegate::pickLayoutKind);
        item->representedObject = std::string(rawValue(kind));
        item->state = kind == model->kind ? ControlState::on : ControlState::off;
        menu.addItem(item);
    }
    menu.addItem(MenuItem::separator());
    // The list follows the layout kind in force: shapes for master centre, presets otherwise.
    // Picking the other kind above changes what is offered the next time the submenu opens.
    const auto& specs = model->kind == LayoutKind::masterCenter ? model->shapes : model->presets;
    for (const auto& spec : specs) {
        auto item = senderAction(spec, &AppDelegate::pickLayoutSpec);
        item->representedObject = spec;
        item->state = model->current == spec ? ControlState::on : ControlState::off;
        menu.addItem(item);
    }
    menu.addItem(MenuItem::separator());
    for (Action a : {Action::layoutPicker, Action::toggleLayout, Action::retile, Action::toggleGaps, Action::toggleChrome,
                     Action::toggleSplit, Action::toggleCentre})
        addHotkeyItem(menu, a);
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so an empty or
// differently typed item yields none. The match is exact: a string literal or a view stored in
// representedObject would not be found, hence the explicit std::string where items are built.
static std::optional<std::string> pickedText(const MenuItem& item) {
    if (const auto* text = std::any_cast<std::string>(&item.representedObject)) return *text;
    return std::nullopt;
}

void AppDelegate::pickLayoutKind(MenuItem& sender) {
    auto text = pickedText(sender);
    // Reverses the rawValue stored by menuNeedsUpdate(); text that names no layout kind gives none
    // and the pick is dropped.
    auto kind = text ? fromRaw<LayoutKind>(*text) : std::nullopt;
    if (!kind || !wm) return;
    wm->setLayoutKind(*kind);
}

void AppDelegate::pickLayoutSpec(MenuItem& sender) {
    auto text = pickedText(sender);
    if (!text || !wm) return;
    // The display is worked out again at the time of the pick; the item holds only the layout's
    // text.
    auto display = targetDisplay();
    if (!display) return;
    // The text alone decides the route: "grid" is applied as a dwindle preset, and anything not in
    // this list is taken as a shape. A preset added to the desk's model has to be added here too,
    // or it would be applied as a shape.
    static const std::vector<std::string> presets{"columns", "rows", "grid", "main-stack"};
    if (std::find(presets.begin(), presets.end(), *text) != presets.end()) wm->applyDwindlePreset(*text, *display);
    else wm->applyShape(*text, *display, true);
}

// Layout shares this delegate, so the test against the status item's menu keeps a submenu's
// opening from counting as the menu's. The flag is set before menuStateChanged() so that the desk
// sees the new state when told.
void AppDelegate::menuWillOpen(Menu& menu) {
    if (!statusItem || statusItem->menu.get() != &menu || !wm) return;
    wm->vornMenuOpen = true;
    wm->menuStateChanged();
    Log::info("VORN menu open");
}

// Mirrors menuWillOpen() with the same test, so the flag is cleared only by the menu that set it.
// The quiet time is extended but never cut: closing at 100 moves a limit of 100.4 to 101, while a
// limit of 105 stays. Both values are in place before the desk is told.
void AppDelegate::menuDidClose(Menu& menu) {
    if (!statusItem || statusItem->menu.get() != &menu || !wm) return;
    wm->vornMenuOpen = false;
    Log::info("VORN menu closed");
    // Focus follows the mouse stays quiet for a second after the menu closes, never less than set.
    wm->followQuietUntil = std::max(wm->followQuietUntil, loop_.now() + 1);
    wm->menuStateChanged();
}

}  // namespace vorn
