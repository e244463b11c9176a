#pragma once
// The Messages tile as the desk holds it: its provider, its window, the privacy blur, search, one
// thread shown, the unread count and the thread summary. Until the conversation views arrive, the tile
// shows no conversations: nothing unread, no threads, no search.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorn {

class Window;

class MessagesTile {
public:
    explicit MessagesTile(std::string provider);
    virtual ~MessagesTile() = default;
    const std::string provider;  // the provider's command line
    const std::shared_ptr<Window> window;
    bool privacy = false;
    std::function<void(int count, const std::vector<std::string>& names)> onUnreadChange;

    virtual void setPrivacy(bool on) { privacy = on; }
    // False when the provider has no search.
    virtual bool searchFor(const std::string& query);
    // False when the thread is not known.
    virtual bool show(const std::string& thread);
    virtual int unreadCount() const { return 0; }
    virtual nlohmann::json summary() const;
    // What the desk does on putting the tile on the desk: the conversation list reloaded, the
    // unread count reported.
    virtual void cameOnDesk();
    virtual void close() {}
};

// The setup console of the messages service.
class SetupConsole {
public:
    SetupConsole();
    virtual ~SetupConsole() = default;
    const std::shared_ptr<Window> window;
    std::function<void()> onReady;
    std::function<void()> onOpenMessages;
    virtual void refresh() {}
};

}  // namespace vorn
