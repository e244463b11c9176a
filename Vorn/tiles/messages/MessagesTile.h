#pragma once
// The Messages tile: the conversations an outside provider command serves, listed on the left, the
// open one drawn as bubbles on the right with the reply field under it. Everything it shows comes from
// the provider, run once per request (MessagesRunner) and kept live by one subscription
// (MessagesSubscription). The window manager keeps one tile per configured provider line, hidden or
// on the desk; its unread callback feeds the status-bar mark. Main thread only; every completion,
// timer and callback holds the tile weakly and does nothing once it is closed.
//
// The tile holds the views and the conversation's state and hands the rest to its parts: the line to
// the provider (MessagesFeed), the staged attachments (MessagesOutbox), the sources the switcher
// offers (MessagesSources), the replies and reactions the provider does not list yet (PendingSends,
// PendingReactions) and the typing line (TypingNotices). Its own operations live in four files:
// MessagesTile.cpp (building, start and close, layout, privacy, media), MessagesTileThreads.cpp (list,
// unread, seen, opening, rendering, the provider's batches, the info line), MessagesTileSend.cpp
// (sending, delivery, drafts, counter, reply state, reactions) and MessagesTileInput.cpp (search, rows,
// source switcher, keyboard, attachments).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/graphics/LayerFilter.h"
#include "Platform/ui/TextField.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/tiles/messages/MessagesFeed.h"
#include "Vorn/tiles/messages/MessagesOutbox.h"
#include "Vorn/tiles/messages/MessagesSources.h"
#include "Vorn/tiles/messages/PendingReactions.h"
#include "Vorn/tiles/messages/PendingSends.h"
#include "Vorn/tiles/messages/TypingNotices.h"
#include "VornCore/messages/ConversationRows.h"
#include "VornCore/messages/MessagesDisplay.h"
#include "VornCore/messages/MessagesProvider.h"

namespace vorn {

class Lightbox;
class MessagesCard;
class MessagesListView;
class MessagesThread;
class Pasteboard;
class ReplyTextView;
class SearchField;
class SegmentedControl;
class StagedStrip;
class PrivacyLabel;
class View;
class Window;
struct Event;

class MessagesTile : public std::enable_shared_from_this<MessagesTile>, public TextFieldDelegate {
public:
    using Thread = MessagesProvider::Thread;
    using Message = MessagesProvider::Message;

    // Builds the window and its views; nothing runs until start().
    explicit MessagesTile(std::string provider);
    virtual ~MessagesTile();
    MessagesTile(const MessagesTile&) = delete;
    MessagesTile& operator=(const MessagesTile&) = delete;

    // The first list load, the subscription, the outbox pruning and the timers.
    void start();

    const std::string provider;
    const std::shared_ptr<TileWindow> window;
    bool privacy = false;
    std::function<void(int count, const std::vector<std::string>& names)> onUnreadChange;

    // Entry points of the window manager and the control socket.
    virtual void setPrivacy(bool on);
    // False when the provider has no search.
    virtual bool searchFor(const std::string& query);
    // False when the conversation is not listed; else it is opened.
    virtual bool show(const std::string& thread);
    virtual int unreadCount() const;
    virtual nlohmann::json summary() const;
    // Put on the desk: the open conversation marked seen, the info line and unread report refreshed,
    // the list reloaded.
    virtual void cameOnDesk();
    virtual void close();
    bool isClosed() const { return closed; }

    // The provider's runs and live stream, and the attachments staged for the next reply.
    const std::shared_ptr<MessagesFeed> feed;
    MessagesOutbox outbox;

    // --- List, unread and seen, the provider's news (MessagesTileThreads.cpp) ---
    void fail(std::int32_t status, const std::string& output, const std::string& doing);
    void changed(const std::set<std::string>& ids);
    void takeBatch(const std::vector<MessagesProvider::Typing>& typing, const std::vector<MessagesProvider::Event>& events);
    void refreshTyping();
    void reloadThreads(const std::set<std::string>& only);
    std::vector<Thread> shown() const;
    // The open conversation's row among the shown ones, or -1.
    int shownRow() const;
    const Thread* currentThread() const;
    const Thread* thread(const std::string& id) const;
    bool unread(const Thread& thread) const;
    void reportUnread();
    void seedSeenOnFirstLoad();
    void markSeen(const std::string& id);
    void open(const std::string& id);
    void step(int delta);
    void loadThread(const std::string& id);
    void renderThread(bool force);
    void refreshInfo();
    std::string emptyText() const;
    std::string infoText() const;
    void note(const std::string& text);
    bool supports(const std::string& capability) const;

    // --- Sending (MessagesTileSend.cpp) ---
    void send();
    // `paths` are the "--file" values: the staged copies' paths, or the provider's upload handles.
    void dispatchSend(const std::string& id, const std::string& text, const std::vector<std::string>& files,
                      const std::vector<std::string>& paths, const std::optional<Message>& quoted);
    // A failed send or upload: the text back (or kept as the conversation's draft), the files and
    // the quote back where the text came back.
    void restoreSend(const std::string& id, const std::string& text, const std::vector<std::string>& files,
                     const std::optional<Message>& quoted);
    // Uploads `files` one at a time; `finish` gets every handle, or none on the first failure.
    void upload(std::vector<std::string> files, std::optional<std::string> thread, std::vector<std::string> handles,
                std::function<void(std::optional<std::vector<std::string>>)> finish);

    // --- Attachments (MessagesTileInput.cpp) ---
    // A conversation is open, listed, writable, and the provider takes media.
    bool canSendMedia() const;
    // ⌘⇧A: the file picker, whose choice is staged.
    void pickAttachments();
    // Copies one file into the outbox, or notes why not (the caller redraws).
    void stageFile(const std::string& path);
    void unstage(std::size_t index);
    void renderStaged();
    // The chips of the staged strip, in card coordinates.
    std::vector<CGRect> stagedChips() const;
    // Stages the pasteboard's picture and video files, else its picture as a PNG; false when it holds
    // neither (a paste then goes on as text), true otherwise, whatever came of it.
    bool stageFrom(const Pasteboard& pasteboard);
    // Whether a drag is taken: files can be sent here, and it carries attachable files or a picture.
    bool canDrop(const Pasteboard& pasteboard) const;
    // ⌘V in the reply field: staging, else the secret guard (Option overrides), else the paste.
    void pasteIntoReply(bool optionHeld);
    // The note and log line of a paste or drop refused for looking secret (the value is never logged).
    void refusedSecret(bool dropped);

    // --- Sending, drafts, reply state, reactions (MessagesTileSend.cpp) ---
    void pollStatus(const std::string& sendID, const std::string& thread, int tries);
    void saveDraft();
    void refreshCount();
    std::size_t textLimit() const;
    static bool providerIsRemote(const std::string& provider);
    // The pending sends of the open conversation still to show, pruning those the loaded list holds.
    std::vector<Message> pendingToShow(double now);
    bool applyReplyState();
    void startReply(const Message& message);
    void cancelReplyTo();
    // Sends a reaction (none: takes the user's own away) and shows it at once.
    void react(const Message& message, const std::optional<std::string>& emoji);
    // Offers or withdraws reacting and quoting on the bubbles as the open conversation allows.
    void refreshReactability();

    // --- Search, results, source switcher, keyboard (MessagesTileInput.cpp) ---
    void runSearch();
    void rebuildResults();
    void refreshSwitcher();
    // The switcher's action: the selected segment picks a source, or all of them.
    void pickSource();
    // A list row was clicked: its conversation opens (a hit's message is revealed).
    void pickRow(int row);
    // The tile's ⌘ shortcuts; true when the key was taken.
    bool handleKey(const Event& e);
    static std::string sourceName(const std::string& id) { return ConversationRows::sourceName(id); }
    void controlTextDidChange(TextField& field) override;
    bool doCommandBySelector(TextField& field, const std::string& selector) override;

    // --- Layout and look (MessagesTile.cpp) ---
    void layoutViews();
    void retheme();
    bool windowVisible() const;
    // Seconds since 1970 by the main loop's clock.
    static double wallSeconds();

    // State (read by the views and the tests).
    std::vector<Thread> threads;
    std::optional<std::string> current;
    std::vector<Message> messages;
    std::optional<MessagesProvider::Health> health;
    std::optional<std::string> lastError;
    std::optional<std::set<std::string>> lastUnread;
    std::optional<double> newSince;
    std::optional<std::string> pendingReveal;
    bool aroundPinned = false;
    bool jumpToLatest = true;
    TypingNotices typing;
    std::optional<Message> replyingTo;
    std::string query;
    std::optional<std::vector<MessagesProvider::SearchHit>> hits;
    PendingSends pending;
    PendingReactions pendingReactions;
    // A held secret-looking reply: the conversation and text a second Return within the window sends.
    struct SecretHold {
        std::string thread;
        std::string text;
        double until = 0;
    };
    std::optional<SecretHold> secretHold;
    bool warnedNearLimit = false;
    std::optional<std::string> noteText;
    std::string countText;  // empty: the counter is hidden
    int countTone = 0;      // 0 quiet, 1 near, 2 over
    bool searchVisible() const;
    // The rows of an active search; none while the list shows the conversations.
    std::optional<std::vector<ConversationRows::ListRow>> results;
    // The switcher's sources and the one picked.
    MessagesSources sources;
    double lastReplyH = 32;
    // Times the provider's poll of a send asked; the tests read them.
    int statusPolls = 0;

    // Views.
    std::shared_ptr<MessagesCard> card;
    std::shared_ptr<MessagesListView> list;
    std::shared_ptr<MessagesThread> threadView;
    std::shared_ptr<ReplyTextView> reply;
    std::shared_ptr<SegmentedControl> switcher;
    std::shared_ptr<SearchField> search;
    // The in-tile picture and video viewer, hidden until a block is opened.
    std::shared_ptr<Lightbox> lightbox;
    std::shared_ptr<StagedStrip> stagedStrip;
    std::shared_ptr<PrivacyLabel> privacyLabel;

    // --- Privacy (MessagesTile.cpp) ---
    // The filters of the privacy blur: a Gaussian blur while private, none otherwise.
    std::vector<LayerFilter> privacyFilters() const;
    // The views the privacy blur covers: the conversation, the list, the search field, the reply
    // field, the staged strip and the lightbox.
    std::vector<View*> privacyViews() const;

    // --- Media (MessagesTile.cpp) ---
    // Installs the media-bytes hook while the provider's health lists "media_bytes", clears it otherwise.
    void refreshMediaHook();
    // Shows a picture or video in the tile; false when the tile cannot (closed, not visible, no picture).
    bool openInTile(const MessagesProvider::Media& media, const std::string& file);

private:
    void build();
    void recolourControls();
    std::weak_ptr<MessagesTile> weak() { return weak_from_this(); }

    bool closed = false;
    bool started_ = false;
    uint64_t healthTimer_ = 0, ageTimer_ = 0, typingTimer_ = 0;
    uint64_t noteTimer_ = 0, searchTimer_ = 0;
    uint64_t themeObserver_ = 0;
    uint64_t keyMonitor_ = 0;
};

}  // namespace vorn
