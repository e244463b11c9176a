/*
 * Shows a project folder as a tree of files or, while the filter field holds text, as a flat list
 * of matches. The outline asks for rows through the data source methods, which answer from
 * `matches` when it is set and otherwise from nodes whose children are read on demand. Typing
 * leads to refilter(), which needs an index of the folder; buildIndex() walks the disk in the
 * background and calls refilter() again when done. Open folders are remembered per root, so they
 * have to be saved before the root changes or matches replace the tree. paint() prepares the pills
 * and asks for a redraw, and draw() puts them on screen.
 */
#include "Vorn/files/FilesDrawer.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/SearchField.h"
#include "Vorn/files/FilesDrawerCell.h"
#include "Vorn/files/ProjectDisk.h"
#include "Vorn/base/Log.h"
#include "Vorn/widgets/DrawerSwitch.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectTree.h"
#include "VornCore/text/HomePath.h"
#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

namespace {

double secondsSince1970(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double nowSeconds() { return secondsSince1970(std::chrono::system_clock::now()); }

// Blank text returns early, so the second search is sure to find a character. For " a b " the
// first hit is 1 and the last is 3, giving three characters, "a b".
std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
}

// Changes ASCII letters alone, which leaves the bytes of multi-byte UTF-8 characters intact.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// build() runs after the shared_ptr exists because it hands out weakSelf(), which a constructor
// can't do yet.
std::shared_ptr<FilesDrawer> FilesDrawer::make(CGRect frame, RunLoop& loop) {
    std::shared_ptr<FilesDrawer> drawer(new FilesDrawer(frame, loop));
    drawer->build();
    return drawer;
}

std::shared_ptr<FilesDrawer> FilesDrawer::make(CGRect frame) { return make(frame, RunLoop::main()); }

FilesDrawer::FilesDrawer(CGRect frame, RunLoop& loop) : View(frame), loop_(loop) {}

void FilesDrawer::build() {
    setWantsLayer(true);
    layer()->cornerRadius = 12;
    layer()->borderWidth = 2;
    query = std::make_shared<SearchField>();
    query->placeholderString = "Filter files";
    query->delegate = this;
    addSubview(query);
    outline = std::make_shared<OutlineView>();
    outline->identifier = "files-outline";
    outline->rowHeight = 20;
    outline->indentationPerLevel = 12;
    outline->dataSource = this;
    outline->delegate = this;
    // The outline belongs to the drawer and keeps this action, so a strong reference here would
    // keep both alive for good.
    std::weak_ptr<FilesDrawer> weak = weakSelf();
    outline->action = [weak] {
        auto self = weak.lock();
        if (self && self->outline->clickedRow() >= 0)
            self->clicked(self->outline->clickedRow(), (self->outline->clickedModifierFlags() & NSEventModifierFlagOption) != 0);
    };
    auto context = Menu::make();
    context->delegate = this;
    outline->setMenu(context);
    scroll = std::make_shared<ScrollView>();
    scroll->hasVerticalScroller = true;
    scroll->setDocumentView(outline);
    addSubview(scroll);
    switcher = std::make_shared<DrawerSwitch>("THOUGHTS", "\u2318\u21E7J");
    addSubview(switcher);
    retheme();
    layout();
}

// ---- the tree ----

void FilesDrawer::setRoot(const std::optional<std::string>& folder) {
    // The standardised spelling is compared, so naming the same folder in another way changes
    // nothing. saveExpansion() has to come before the assignment because it files the open folders
    // under the current root.
    std::optional<std::string> next;
    if (folder) next = PathText::standardised(*folder);
    if (next == root) return;
    saveExpansion();
    root = next;
    reroot();
}

// Starts the tree afresh from disk: cached children go with the old root node, and the index goes
// because the ignore rules or showIgnored may have changed since it was built. With a filter typed
// in, refilter() takes over and starts a new index.
void FilesDrawer::reroot() {
    index.reset();
    if (!root) {
        rootNode.reset();
        matches.reset();
        outline->reloadData();
        paint();
        return;
    }
    rules = IgnoreRules::load(*root, ProjectDisk::shared());
    rootNode = std::make_shared<Node>();
    rootNode->url = *root;
    rootNode->isDir = true;
    if (filtering()) return refilter();
    outline->reloadData();
    restoreExpansion();
    paint();
}

// Reads a folder the first time its children are asked for and keeps the list, even an empty one,
// until reroot() makes new nodes. Later calls hand out the same Node objects, so the outline's
// items stay the same between its questions.
std::vector<std::shared_ptr<FilesDrawer::Node>> FilesDrawer::kids(Node& node) {
    if (!node.children && root) {
        std::vector<std::shared_ptr<Node>> list;
        for (const auto& entry : ProjectTree::children(node.url, *root, rules, showIgnored, ProjectDisk::shared())) {
            auto child = std::make_shared<Node>();
            child->url = entry.path;
            child->isDir = entry.isDir;
            child->ignored = entry.ignored;
            list.push_back(std::move(child));
        }
        node.children = std::move(list);
    }
    return node.children.value_or(std::vector<std::shared_ptr<Node>>{});
}

std::shared_ptr<FilesDrawer::Node> FilesDrawer::nodeAt(int row) const {
    return std::static_pointer_cast<Node>(outline->itemAtRow(row));
}

// A null item stands for the top level, which is the match list while one is set and the root
// folder's children otherwise. childOfItem() has to make the same choice, or its indexes would not
// fit this count.
int FilesDrawer::numberOfChildrenOfItem(OutlineView&, const OutlineItem& item) {
    if (!item && matches) return static_cast<int>(matches->size());
    auto parent = item ? std::static_pointer_cast<Node>(item) : rootNode;
    return parent ? static_cast<int>(kids(*parent).size()) : 0;
}

OutlineItem FilesDrawer::childOfItem(OutlineView&, int index, const OutlineItem& item) {
    if (!item && matches) return matches->at(static_cast<size_t>(index));
    auto parent = item ? std::static_pointer_cast<Node>(item) : rootNode;
    return kids(*parent).at(static_cast<size_t>(index));
}

bool FilesDrawer::isItemExpandable(OutlineView&, const OutlineItem& item) {
    return item && std::static_pointer_cast<Node>(item)->isDir;
}

// Records the open folders among the present rows. While matches are shown the rows are not the
// tree's, so the set saved earlier is left alone.
void FilesDrawer::saveExpansion() {
    if (!root || matches) return;
    std::set<std::string> open;
    for (int i = 0; i < outline->numberOfRows(); ++i)
        if (outline->isItemExpanded(outline->itemAtRow(i))) open.insert(nodeAt(i)->url);
    expanded[*root] = std::move(open);
}

// Saved paths that no longer exist match no row and are passed over.
void FilesDrawer::restoreExpansion() {
    if (matches || !root) return;
    auto it = expanded.find(*root);
    if (it == expanded.end() || it->second.empty()) return;
    // A parent's row comes before its children's, and expanding adds rows below it: counting the
    // rows afresh after each reaches nested folders.
    for (int i = 0; i < outline->numberOfRows(); ++i) {
        const auto node = nodeAt(i);
        if (node->isDir && it->second.count(node->url)) outline->expandItem(node);
    }
}

// ---- changes on disk and marks ----

void FilesDrawer::refreshIfChanged() {
    // Rebuilding the tree would replace the row being renamed, so nothing is checked until the
    // rename is over.
    if (!root || renaming) return;
    saveExpansion();
    std::vector<std::string> watched{*root};
    for (const auto& path : expanded[*root]) watched.push_back(path);
    // The signature joins the modification times of the root and its open folders, as a folder's
    // time changes when an entry is added or removed in it. A folder that can't be looked up
    // counts as "-", so a root with one vanished folder gives "<time>|-". Opening or closing a
    // folder alters the signature too.
    std::string sig;
    for (size_t i = 0; i < watched.size(); ++i) {
        if (i) sig += "|";
        auto attributes = FileSystem::attributes(watched[i]);
        sig += attributes ? fmt::format("{:.9f}", secondsSince1970(attributes->modified)) : "-";
    }
    if (sig != lastSig) {
        // The first call has nothing to compare with and just stores the signature.
        if (!lastSig.empty()) reroot();
        lastSig = sig;
        return;
    }
    reloadMarks();  // the five-minute marks come and go with time
}

// Reloading the rows makes viewForItem() work out marks and colours again, without reading the
// folders anew.
void FilesDrawer::reloadMarks() {
    std::vector<int> all(static_cast<size_t>(outline->numberOfRows()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    if (!all.empty()) outline->reloadRows(all);
}

void FilesDrawer::setEdited(std::set<std::string> paths) {
    if (paths == edited_) return;
    edited_ = std::move(paths);
    // Reloading would disturb the field being edited, so during a rename the new set is stored and
    // shows at a later reload.
    if (!renaming) reloadMarks();
}

// An edited path gets the filled dot whether it is a file or a folder, and this wins over the
// hollow one for recently changed files. The file's time is read on every call, so the answer can
// change while the tree stays the same.
std::string FilesDrawer::mark(const Node& node, double now) const {
    if (edited_.count(node.url)) return "\u25cf ";
    if (node.isDir) return "";
    auto attributes = FileSystem::attributes(node.url);
    if (attributes && now - secondsSince1970(attributes->modified) < recentSeconds) return "\u25e6 ";
    return "";
}

// ---- rows ----

std::optional<double> FilesDrawer::heightOfRowByItem(OutlineView&, const OutlineItem& item) {
    // The condition tests both the item and its `folder`. A match has a second line for the folder
    // and needs the taller row; a match directly in the root holds an empty string, which still
    // counts as a value.
    return item && std::static_pointer_cast<Node>(item)->folder ? 34.0 : 20.0;
}

std::shared_ptr<View> FilesDrawer::viewForItem(OutlineView& view, const OutlineItem& item) {
    const auto node = std::static_pointer_cast<Node>(item);
    if (!node) return nullptr;
    const auto& palette = Theme::palette();
    const Color text = toColor(palette.text), primary = toColor(palette.primary);
    const bool isEdited = edited_.count(node->url) > 0;
    // The order matters: an ignored entry stays dim even when it is edited, though mark() still
    // gives it the dot.
    const Color colour = node->ignored ? text.withAlpha(0.35)
                         : isEdited    ? primary
                         : node->isDir ? toColor(Theme::accent(1))
                                       : text.withAlpha(0.88);
    const std::string label = mark(*node, nowSeconds()) + PathText::lastComponent(node->url);
    const bool isMatch = node->folder.has_value();
    // The two kinds of cell are reused under separate names because a match has a folder field to
    // fill as well.
    auto cell = std::static_pointer_cast<FilesDrawerCell>(view.makeView(isMatch ? "match" : "cell"));
    if (!cell) cell = isMatch ? FilesDrawerCell::match(this) : FilesDrawerCell::tree(this);
    // A reused cell may still be editable from a rename.
    cell->textField->isEditable = false;
    if (!isMatch) {
        const Font font = node->isDir ? Theme::display(13) : Font::monospacedSystem(11.5);
        // The same face for a rename in place.
        cell->textField->font = font;
        cell->textField->textColor = colour;
        cell->textField->setAttributedStringValue(AttributedString(label, TextAttributes{font, colour, node->isDir ? 0.8 : 0.0}));
        return cell;
    }
    // The typed words in bold where they first occur in the name (where folding keeps the bytes in
    // place, so positions in the folded text are positions in the name).
    AttributedString shown;
    // Each span is a byte position and a length within the label. If folding changes the label's
    // length, the list stays empty and the name is shown without bold.
    std::vector<std::pair<size_t, size_t>> spans;
    const std::string folded = UnicodeText::folded(label);
    if (folded.size() == label.size())
        for (const auto& word : UnicodeText::whitespaceWords(query->stringValue())) {
            const std::string f = UnicodeText::folded(word);
            const size_t at = f.empty() ? std::string::npos : folded.find(f);
            if (at != std::string::npos) spans.push_back({at, f.size()});
        }
    // Sorting lets one pass build the text from left to right. For an unmarked "readme.md" and the
    // words "me" and "adm", the spans become (2,3) and (4,2): "re" is plain, "adm" is bold, the
    // second span starts before 5 and is skipped, and "e.md" follows plain.
    std::sort(spans.begin(), spans.end());
    const TextAttributes plain{Font::monospacedSystem(11.5, Font::Weight::medium), colour};
    size_t pos = 0;
    for (auto [at, len] : spans) {
        if (at < pos) continue;
        shown.append(label.substr(pos, at - pos), plain);
        shown.append(label.substr(at, len), TextAttributes{Font::monospacedSystem(11.5, Font::Weight::bold), primary});
        pos = at + len;
    }
    shown.append(label.substr(std::min(pos, label.size())), plain);
    cell->textField->font = plain.font;
    cell->textField->textColor = colour;
    cell->textField->setAttributedStringValue(std::move(shown));
    cell->folderField->setAttributedStringValue(AttributedString(
        node->folder->empty() ? "/" : *node->folder, TextAttributes{Font::monospacedSystem(10), text.withAlpha(0.5)}));
    return cell;
}

// ---- filtering ----

bool FilesDrawer::filtering() const { return !trimmed(query->stringValue()).empty(); }

// Brings the list in line with the filter field. Clearing the filter returns to the tree and its
// saved open folders; if no matches were shown there is nothing to undo.
void FilesDrawer::refilter() {
    if (!root || !filtering()) {
        if (matches) {
            matches.reset();
            outline->reloadData();
            restoreExpansion();
            paint();
        }
        return;
    }
    // Without an index for this root the method ends here, and buildIndex() calls it again once
    // the files are known. The field is read afresh then, so text typed in the meantime counts.
    if (!index || index->root != *root) return buildIndex(*root);
    std::vector<std::shared_ptr<Node>> found;
    for (const auto& rel : FileFilter::filter(index->files, query->stringValue(), matchLimit)) {
        auto node = std::make_shared<Node>();
        node->url = PathText::joined(*root, rel);
        // "docs/a/x.md" gives the folder "docs/a", and "x.md" gives an empty string, which the row
        // shows as "/".
        node->folder = rel.find('/') == std::string::npos ? std::string() : rel.substr(0, rel.rfind('/'));
        found.push_back(std::move(node));
    }
    matches = std::move(found);
    outline->reloadData();
    // Selecting the first match lets Return open it without an arrow key first.
    if (outline->numberOfRows() > 0) select(0);
    paint();
}

void FilesDrawer::buildIndex(const std::string& rootPath) {
    // One walk per root is enough while it runs, so further keystrokes don't start another.
    if (indexing == rootPath) return;
    indexing = rootPath;
    // The number tells the latest walk from older ones. If the root goes from A to B and back to A
    // while filtering, the first walk of A has the right path but an old number, and its result is
    // dropped.
    const uint64_t run = ++indexRun_;
    // The worker gets copies so that it does not read the drawer's fields from another thread. The
    // same copies later show whether the settings changed during the walk.
    const IgnoreRules rulesCopy = rules;
    const bool ignoredToo = showIgnored;
    const auto started = std::chrono::steady_clock::now();
    std::weak_ptr<FilesDrawer> weak = weakSelf();
    auto poster = loop_.poster();
    Background::run("vorn.files.index", [weak, poster, rootPath, rulesCopy, ignoredToo, started, run] {
        auto walked = ProjectTree::walk(rootPath, rulesCopy, ignoredToo, walkLimit, ProjectDisk::shared());
        auto built = std::make_shared<Index>(Index{rootPath, FileFilter::Index(walked.files), walked.truncated});
        poster.post([weak, built, rulesCopy, ignoredToo, started, run, count = walked.files.size()] {
            auto self = weak.lock();
            // An outdated run leaves `indexing` as it is, since that now belongs to the newer run.
            if (!self || run != self->indexRun_) return;
            // This has to be cleared before buildIndex() can be called again below, because its
            // first test would otherwise turn the same root away.
            self->indexing.reset();
            if (!self->root || *self->root != built->root) return;
            // A run started before a change of the rules or of the switch holds a stale listing.
            if (self->rules != rulesCopy || self->showIgnored != ignoredToo) return self->buildIndex(*self->root);
            self->index = std::move(*built);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (ms > 500 || self->index->truncated)
                Log::info(fmt::format("files: indexed {} files in {:.0f} ms{}", count, ms,
                                      self->index->truncated ? " (truncated)" : ""));
            self->refilter();
        });
    });
}

// ---- clicks and keys ----

void FilesDrawer::select(int row) {
    // A row outside the list is ignored and the present selection stays.
    if (row < 0 || row >= outline->numberOfRows()) return;
    outline->selectRow(row);
    outline->scrollRowToVisible(row);
}

// A folder opens or closes whether or not Option is held; a file is opened, or with Option its
// path is inserted.
void FilesDrawer::clicked(int row, bool option) {
    const auto node = nodeAt(row);
    if (!node) return;
    select(row);  // as the click on the row did
    if (node->isDir) {
        if (outline->isItemExpanded(node)) outline->collapseItem(node);
        else outline->expandItem(node);
        // Saved at once, so a later reroot() brings back the folders as they are now.
        saveExpansion();
        return;
    }
    // Option without an onInsertPath handler does nothing rather than opening the file.
    if (option) {
        if (onInsertPath) onInsertPath(node->url);
    } else if (onOpen) {
        onOpen(node->url);
    }
}

// Handles the keys of two fields, the rename editor and the filter. True means the command was
// dealt with here; false leaves it to the field.
bool FilesDrawer::doCommandBySelector(TextField& field, const std::string& selector) {
    if (&field == editor.get()) {
        if (selector == "cancelOperation:") {
            finishRename(TextField::TextMovement::cancel);
            return true;
        }
        if (selector == "insertNewline:") {
            finishRename(TextField::TextMovement::returnKey);
            return true;
        }
        return false;
    }
    if (&field != query.get()) return false;
    if (selector == "insertNewline:" || selector == "insertNewlineIgnoringFieldEditor:") {
        // With nothing selected, selectedRow() is below zero and the first row is taken instead.
        const auto node = nodeAt(std::max(outline->selectedRow(), 0));
        // Return acts on matches alone. While the first index is still being built the key is
        // swallowed and the tree's selected row is not opened.
        if (matches && node && !node->isDir) {
            const bool option = selector == "insertNewlineIgnoringFieldEditor:";
            if (option && onInsertPath) onInsertPath(node->url);
            else if (!option && onOpen) onOpen(node->url);
        }
        return true;
    }
    if (selector == "moveDown:" || selector == "moveUp:") {
        const int count = outline->numberOfRows(), at = outline->selectedRow();
        // With no rows the upper bound below would be -1, and std::clamp is undefined when its
        // bounds are reversed.
        if (count == 0) return true;
        // The first arrow press selects the top row. After that the selection stops at the ends:
        // in five rows, moving down from row 4 asks for 5 and stays at 4.
        if (at < 0) select(0);
        else select(std::clamp(at + (selector == "moveDown:" ? 1 : -1), 0, count - 1));
        return true;
    }
    if (selector == "cancelOperation:") {
        query->setStringValue("");
        refilter();
        return true;
    }
    return false;
}

void FilesDrawer::controlTextDidChange(TextField& field) {
    if (&field != query.get()) return;
    // The last moment at which the outline still shows the tree: once refilter() sets `matches`,
    // the open folders can't be read from the rows.
    if (!matches) saveExpansion();
    refilter();
    // refilter() may return without painting while the index is being built, and the path line has
    // to change to "indexing…" even then.
    paint();
}

// ---- texts, layout and drawing ----

std::string FilesDrawer::headerText() const {
    return "FILES \u00b7 " + (root ? upper(AgentRecord::projectName(*root)) : std::string("\u2014"));
}

// Matches can still be on show after reroot() has dropped the index, so both are tested before
// counting. A plus after the total, as in "40 of 1200+ files", means that the walk was cut short
// and there may be more.
std::string FilesDrawer::pathLine() const {
    if (matches) {
        if (!index) return "indexing\u2026";
        return fmt::format("{} of {}{} files", matches->size(), index->files.files.size(), index->truncated ? "+" : "");
    }
    if (filtering()) return "indexing\u2026";
    return root ? HomePath::abbreviated(*root, Paths::home()) : std::string();
}

void FilesDrawer::layout() {
    const double w = bounds().width(), h = bounds().height();
    query->setFrame(CGRect(8, 48, std::max(0.0, w - 16), 22));
    switcher->setFrame(CGRect(w - 12 - 96, 11, 96, 16));
    // The list ends 8 pt above the pills.
    scroll->setFrame(CGRect(4, 76, std::max(0.0, w - 8), std::max(0.0, h - 76 - 24 - 16)));
    // The outline takes the width of the visible area but keeps its own height, which depends on
    // its rows.
    outline->setFrameSize(CGSize{scroll->bounds().width(), outline->frame().height()});
    outline->tile();
    paint();
}

// Recomputes the pills' places, labels and actions and requests a redraw; the drawing itself
// happens in draw(). It has to run after a change of size or of showIgnored, since both go into
// the pills.
void FilesDrawer::paint() {
    const double w = bounds().width(), h = bounds().height();
    // Four pills share the width left by two margins of 8 and three gaps of 6. At a width of 300
    // each gets 66.5, and 4 × 66.5 + 18 fills the 284 between the margins.
    const double pillW = (w - 16 - 18) * 0.25;
    std::weak_ptr<FilesDrawer> weak = weakSelf();
    // The actions are stored in the drawer's own pills, so they hold it weakly to avoid a cycle.
    auto act = [weak](std::function<void(FilesDrawer&)> f) {
        return [weak, f] {
            if (auto self = weak.lock()) f(*self);
        };
    };
    switcher->paint();
    pills.clear();
    const std::vector<std::pair<std::string, std::function<void()>>> table{
        {"+ NEW", act([](FilesDrawer& d) { d.newFile("md", std::nullopt); })},
        {"\u27f3", act([](FilesDrawer& d) { d.reroot(); })},
        {showIgnored ? "\u22ef ALL" : "\u22ef", act([](FilesDrawer& d) {
             // Children already read and the index both follow the old setting, so the switch is
             // followed by reroot().
             d.showIgnored = !d.showIgnored;
             d.reroot();
         })},
        {"FINDER", act([](FilesDrawer& d) {
             if (d.root) FileBrowser::revealOrTell(*d.root, d.onNote);
         })},
    };
    for (size_t i = 0; i < table.size(); ++i)
        pills.push_back({CGRect(8 + static_cast<double>(i) * (pillW + 6), h - 24 - 8, pillW, 24), table[i].first, table[i].second});
    setNeedsDisplay();
}

// Row colours are fixed when a cell is filled, so the rows are reloaded along with the layer and
// outline colours. build() calls this after making the outline and the switcher, which are used
// here without a test.
void FilesDrawer::retheme() {
    const auto& palette = Theme::palette();
    layer()->backgroundColor = toColor(palette.ground);
    layer()->borderColor = toColor(Theme::alertActive ? palette.alert : palette.band);
    outline->selectionColor = toColor(Theme::accent(1)).withAlpha(0.22);
    outline->disclosureColor = toColor(Theme::accent(1)).withAlpha(0.7);
    reloadMarks();
    paint();
}

void FilesDrawer::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    const double w = bounds().width();
    const Color text = toColor(palette.text);
    TextLayout::Options cut;
    cut.truncation = TextTruncation::middle;
    // Leaves room for the switcher at the right, 96 wide, and a margin of 12 on both sides. Long
    // names are cut in the middle, which keeps their beginning and end readable.
    cut.width = std::max(0.0, w - 24 - 96);
    drawText(ctx, AttributedString(headerText(), TextAttributes{Theme::display(15), toColor(Theme::accent(1)), 1.2}),
             CGRect(12, 8, std::max(0.0, w - 24 - 96), 20), cut);
    cut.width = std::max(0.0, w - 24);
    drawText(ctx, AttributedString(pathLine(), TextAttributes{Font::monospacedSystem(10), text.withAlpha(0.5)}),
             CGRect(12, 28, std::max(0.0, w - 24), 16), cut);

    for (size_t i = 0; i < pills.size(); ++i) {
        const Pill& pill = pills[i];
        SRGBColour fill = i == 0 ? Theme::accent(3) : Theme::accent(1);
        // Index 2 is the third entry of the table in paint(), the one that toggles ignored files;
        // the two places have to keep the same order. Its fill changes while ignored files are
        // shown.
        if (i == 2 && showIgnored) {
            const Color blended = toColor(palette.text).blendedOr(0.25, toColor(palette.primary));
            fill = SRGBColour{blended.red, blended.green, blended.blue, 1};
        }
        Path shape;
        shape.addRoundedRect(pill.rect, 12, 12);
        ctx.setFillColor(toColor(fill));
        ctx.fill(shape);
        TextLayout::Options centred;
        centred.alignment = TextAlignment::center;
        centred.width = std::max(0.0, pill.rect.width() - 16);
        // The label's colour is derived from the fill, so it follows the blended fill as well.
        drawText(ctx, AttributedString(pill.label, TextAttributes{Theme::display(13), toColor(Theme::ink(fill)), 1}),
                 pill.rect.insetBy(8, 4), centred);
    }
}

void FilesDrawer::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& pill : pills)
        if (pill.rect.contains(p)) return pill.action();
    View::mouseDown(e);
}

}  // namespace vorn
