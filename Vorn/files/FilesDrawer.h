#pragma once
// The agent tile's files drawer: the project folder of the session as an outline (folders first,
// expanded folders remembered per project root), a filter that narrows it to ranked matches, marks
// for files the agents edited ("● ") and files changed in the last five minutes ("◦ "), the pills
// "+ NEW", "⟳", "⋯" (show ignored) and "FINDER", and a context menu of file actions (new file, from
// the clipboard, new folder, rename in place, Trash, copy path, send path to the prompt, reveal).
// The walk and the search index are built off the main thread; a run whose root, rules or switch
// changed meanwhile is dropped and run again. Main thread only otherwise.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ui/Menu.h"
#include "Platform/ui/OutlineView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"
#include "VornCore/files/FileFilter.h"
#include "VornCore/files/IgnoreRules.h"

namespace vorn {

class DrawerSwitch;
class RunLoop;
class ScrollView;
class SearchField;

class FilesDrawer : public View,
                    public TextFieldDelegate,
                    public OutlineViewDataSource,
                    public OutlineViewDelegate,
                    public MenuDelegate {
public:
    struct Node {
        std::string url;  // absolute path
        bool isDir = false;
        bool ignored = false;
        std::optional<std::vector<std::shared_ptr<Node>>> children;
        std::optional<std::string> folder;  // match rows: the folder relative to the root
    };
    struct Pill {
        CGRect rect;
        std::string label;
        std::function<void()> action;
    };
    struct Index {
        std::string root;
        FileFilter::Index files;
        bool truncated = false;
    };

    static std::shared_ptr<FilesDrawer> make(CGRect frame, RunLoop& loop);
    static std::shared_ptr<FilesDrawer> make(CGRect frame);

    std::function<void(const std::string& path)> onOpen;
    std::function<void(const std::string& path)> onInsertPath;
    // What the drawer could not do for the person (a file the desktop could not show), for the owner
    // to say where they look.
    std::function<void(const std::string& notice)> onNote;
    // The "THOUGHTS ⇄" label; the owner sets its onClick.
    std::shared_ptr<DrawerSwitch> switcher;

    std::optional<std::string> root;
    std::shared_ptr<Node> rootNode;
    IgnoreRules rules;
    bool showIgnored = false;
    std::map<std::string, std::set<std::string>> expanded;
    std::optional<std::vector<std::shared_ptr<Node>>> matches;
    std::optional<Index> index;
    std::optional<std::string> indexing;
    std::string lastSig;
    std::shared_ptr<Node> renaming;

    std::shared_ptr<SearchField> query;
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<OutlineView> outline;  // the tree, or the matches as a flat list
    std::shared_ptr<TextField> editor;     // the row's field of the current (or last) rename in place
    std::vector<Pill> pills;

    static constexpr size_t walkLimit = 50'000;
    static constexpr size_t matchLimit = 500;
    static constexpr double recentSeconds = 300;

    void setRoot(const std::optional<std::string>& folder);
    void refreshIfChanged();
    void setEdited(std::set<std::string> paths);
    const std::set<std::string>& edited() const { return edited_; }
    void retheme();

    void reroot();
    void saveExpansion();
    void restoreExpansion();
    bool filtering() const;
    void refilter();
    void buildIndex(const std::string& rootPath);
    std::vector<std::shared_ptr<Node>> kids(Node& node);
    // The node of an outline row; nullptr past the rows.
    std::shared_ptr<Node> nodeAt(int row) const;
    // Every row's cell asked for again in place (marks come and go), the tree kept.
    void reloadMarks();

    // Texts as drawn.
    std::string headerText() const;
    std::string pathLine() const;
    // A row's mark ("● ", "◦ " or "") at time `now` (seconds since 1970).
    std::string mark(const Node& node, double now) const;

    // The outline's answers.
    int numberOfChildrenOfItem(OutlineView&, const OutlineItem& item) override;
    OutlineItem childOfItem(OutlineView&, int index, const OutlineItem& item) override;
    bool isItemExpandable(OutlineView&, const OutlineItem& item) override;
    std::shared_ptr<View> viewForItem(OutlineView&, const OutlineItem& item) override;
    std::optional<double> heightOfRowByItem(OutlineView&, const OutlineItem& item) override;
    void menuNeedsUpdate(Menu& menu) override;
    // A single click on a row, with Option held or not.
    void clicked(int row, bool option);
    bool doCommandBySelector(TextField& field, const std::string& selector) override;
    void controlTextDidChange(TextField& field) override;
    void controlTextDidEndEditing(TextField& field) override;

    // Actions.
    // The context menu for a click on a row (none: below the rows).
    std::shared_ptr<Menu> menuFor(std::optional<int> row);
    void fillMenu(Menu& menu, std::optional<int> row);
    void newFile(const std::string& kind, const std::optional<std::string>& folder);
    void newFromClipboard(const std::string& folder);
    void newFolder(const std::string& folder);
    std::optional<std::string> selectedFolder() const;
    void landOn(const std::string& path);
    std::set<std::string> ancestors(const std::string& path, const std::string& under) const;
    void beginRename(const std::shared_ptr<Node>& node);
    void trash(const std::shared_ptr<Node>& node);
    // Ends a rename as Escape does (the field's cancel).
    void cancelRename();

    bool isFlipped() const override { return true; }
    void layout() override;
    void resizeSubviews(CGSize) override { layout(); }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void mouseDown(const Event& e) override;

private:
    FilesDrawer(CGRect frame, RunLoop& loop);
    std::weak_ptr<FilesDrawer> weakSelf() { return std::static_pointer_cast<FilesDrawer>(shared_from_this()); }
    void build();
    // Selects the row and scrolls it into view.
    void select(int row);
    void paint();
    void endRename(bool cancelled);
    // Ends the rename's editing with `movement` (Escape's cancel, Return's return).
    void finishRename(TextField::TextMovement movement);

    RunLoop& loop_;
    std::set<std::string> edited_;
    uint64_t indexRun_ = 0;
};

}  // namespace vorn
