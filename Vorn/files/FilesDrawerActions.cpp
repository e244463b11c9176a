// The files drawer's actions: its context menu, new files (of a kind or from the clipboard) and
// folders, landing on a new entry with a rename in place, renaming without replacing, the Trash.
#include <algorithm>

#include "Platform/core/Background.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ProjectFiles.h"
#include "Platform/files/Trash.h"
#include "Platform/ui/Alert.h"
#include "Platform/ui/FileBrowser.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/SystemBeep.h"
#include "Platform/ui/Window.h"
#include "Vorn/files/FilesDrawer.h"
#include "Vorn/files/FilesDrawerCell.h"
#include "Vorn/files/ProjectDisk.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/PasteDocument.h"
#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectTree.h"

namespace vorn {

namespace {

// Taken names for the duplicate checks in newFromClipboard and newFolder. It is a snapshot, so
// another program can still claim a name before the entry is made.
std::set<std::string> namesIn(const std::string& folder) {
    auto listed = FileSystem::list(folder);
    return {listed.begin(), listed.end()};
}

// The name without its last extension, as the rename selects it: "notes.tar.gz" → "notes.tar",
// ".gitignore" stays whole.
std::string stem(const std::string& name) {
    // Only the last dot counts. A name without one, such as "Makefile", stays whole, and a dot at
    // position 0 marks a hidden file, not an extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

}  // namespace

std::shared_ptr<Menu> FilesDrawer::menuFor(std::optional<int> row) {
    auto menu = Menu::make();
    fillMenu(*menu, row);
    return menu;
}

// The outline reports a negative row for a click below the entries. That becomes no row, so the
// menu then acts on the project root.
void FilesDrawer::menuNeedsUpdate(Menu& menu) {
    const int row = outline->clickedRow();
    fillMenu(menu, row >= 0 ? std::optional<int>(row) : std::nullopt);
}

// Builds the menu in two parts: creation items, which need only a folder, then items for the
// clicked entry. A directory row creates inside itself, a file row beside itself, and no row in
// the root. With neither a row nor a root the menu stays empty.
void FilesDrawer::fillMenu(Menu& menu, std::optional<int> row) {
    // The same menu is filled again for each opening, so the earlier items must go first or they
    // would pile up.
    menu.removeAllItems();
    std::shared_ptr<Node> target = row ? nodeAt(*row) : nullptr;
    std::optional<std::string> folder;
    if (target) folder = target->isDir ? target->url : PathText::parent(target->url);
    else if (root) folder = *root;
    if (!folder) return;

    // Menu actions can outlive the drawer, so they hold it weakly and do nothing once it is gone.
    // Paths are captured by value and the node by shared pointer, so both stay valid if the tree
    // is rebuilt while the menu is open.
    std::weak_ptr<FilesDrawer> weak = weakSelf();
    auto act = [weak](std::function<void(FilesDrawer&)> f) {
        return [weak, f](MenuItem&) {
            if (auto self = weak.lock()) f(*self);
        };
    };
    const std::string in = *folder;
    auto kinds = Menu::make();
    for (const auto& row : ProjectTree::kinds()) {
        const std::string kind(row.kind);
        kinds->addItem(std::string(row.label), act([kind, in](FilesDrawer& d) { d.newFile(kind, in); }));
    }
    kinds->addItem(MenuItem::separator());
    kinds->addItem("From Clipboard", act([in](FilesDrawer& d) { d.newFromClipboard(in); }));
    auto newFileItem = MenuItem::make("New File");
    newFileItem->setSubmenu(kinds);
    menu.addItem(newFileItem);
    menu.addItem("New Folder", act([in](FilesDrawer& d) { d.newFolder(in); }));
    if (!target) return;

    menu.addItem(MenuItem::separator());
    menu.addItem("Rename", act([target](FilesDrawer& d) { d.beginRename(target); }));
    const std::string path = target->url;
    menu.addItem("Copy Path", [path](MenuItem&) {
        Pasteboard::general().clearContents();
        Pasteboard::general().setString(path);
    });
    if (!target->isDir)
        menu.addItem("Send Path to HAIL", act([path](FilesDrawer& d) {
            if (d.onInsertPath) d.onInsertPath(path);
        }));
    menu.addItem("Reveal in Finder", act([path](FilesDrawer& d) { FileBrowser::revealOrTell(path, d.onNote); }));
    menu.addItem(MenuItem::separator());
    menu.addItem("Move to Trash\u2026", act([target](FilesDrawer& d) { d.trash(target); }));
}

// The folder a new entry belongs in, judged from the selection: the selected directory itself, or
// the parent of a selected file. Without a selected node the caller has to choose.
std::optional<std::string> FilesDrawer::selectedFolder() const {
    const auto node = nodeAt(outline->selectedRow());
    if (!node) return std::nullopt;
    return node->isDir ? node->url : PathText::parent(node->url);
}

void FilesDrawer::newFile(const std::string& kind, const std::optional<std::string>& given) {
    // The target is the given folder, else the selection's, else the root. With none of them there
    // is only a beep.
    std::optional<std::string> folder = given ? given : selectedFolder();
    if (!folder) folder = root;
    if (!folder) return SystemBeep::play();
    // No name and no text are passed, which leaves both to ProjectTree::create for this kind;
    // newFromClipboard supplies its own.
    auto made = ProjectTree::create(*folder, kind, std::nullopt, std::nullopt, ProjectDisk::shared());
    if (!made) return SystemBeep::play();
    Log::info("files: new " + PathText::lastComponent(*made) + " in " + PathText::lastComponent(*folder));
    landOn(*made);
}

void FilesDrawer::newFromClipboard(const std::string& folder) {
    auto text = Pasteboard::general().string();
    if (!text || text->empty()) return SystemBeep::play();
    const PasteDocument doc = PasteDocument::make(*text);
    // A slug of "paste" gets an untitled name that avoids those in the folder. Any other slug is
    // used directly, so slug "plan" with ext "md" gives "plan.md".
    const std::string name = doc.slug == "paste" ? ProjectTree::untitled(doc.ext, namesIn(folder)) : doc.slug + "." + doc.ext;
    // The kind is narrowed to three values, while the name keeps its own extension: ext "csv" is
    // created as kind "txt" but still named with ".csv".
    const std::string kind = doc.ext == "md" ? "md" : doc.ext == "json" ? "json" : "txt";
    auto made = ProjectTree::create(folder, kind, name, doc.text + "\n", ProjectDisk::shared());
    if (!made) return SystemBeep::play();
    Log::info("files: new from clipboard " + PathText::lastComponent(*made));
    landOn(*made);
}

void FilesDrawer::newFolder(const std::string& folder) {
    const auto names = namesIn(folder);
    std::string name = "untitled folder";
    // Numbering starts at 2: with "untitled folder" and "untitled folder 2" both taken, the loop
    // stops at "untitled folder 3".
    for (int n = 2; names.count(name); ++n) name = "untitled folder " + std::to_string(n);
    const std::string path = PathText::joined(folder, name);
    if (!ProjectFiles::makeFolder(path)) return SystemBeep::play();
    landOn(path);
}

// The folders that must be open for the path to have a row, without the root itself. For
// "/p/src/a/x.txt" under "/p" it collects "/p/src/a" and "/p/src", then stops because "/p" is no
// longer than the root. The test compares lengths only, so the path is expected to lie below the
// root.
std::set<std::string> FilesDrawer::ancestors(const std::string& path, const std::string& under) const {
    std::set<std::string> out;
    std::string folder = PathText::standardised(PathText::parent(path));
    while (folder.size() > under.size()) {
        out.insert(folder);
        folder = PathText::standardised(PathText::parent(folder));
    }
    return out;
}

// Shows a newly made entry and starts its rename. The current expansion is saved first, the
// entry's ancestors are added to it, and only then is the tree rebuilt, so the new row can appear.
// If no row matches, nothing is selected or renamed.
void FilesDrawer::landOn(const std::string& path) {
    saveExpansion();
    if (root) {
        auto more = ancestors(path, *root);
        expanded[*root].insert(more.begin(), more.end());
    }
    reroot();
    // Both sides are standardised, so two spellings of one path still match.
    const std::string wanted = PathText::standardised(path);
    const int count = outline->numberOfRows();
    for (int i = 0; i < count; ++i) {
        if (PathText::standardised(nodeAt(i)->url) != wanted) continue;
        select(i);
        beginRename(nodeAt(i));
        return;
    }
}

// The rename edits the row's own label in place. The row is scrolled into view before its cell is
// requested, and without a cell that has a text field no rename starts and the state is untouched.
void FilesDrawer::beginRename(const std::shared_ptr<Node>& node) {
    const int row = outline->rowForItem(node);
    outline->scrollRowToVisible(row);
    auto* cell = dynamic_cast<FilesDrawerCell*>(outline->viewAtRow(row, true));
    if (!cell || !cell->textField) return;
    // Set before the field takes focus, because controlTextDidEndEditing ignores a field unless it
    // is the editor of a running rename.
    renaming = node;
    editor = cell->textField;
    editor->isEditable = true;
    const std::string name = PathText::lastComponent(node->url);
    editor->setStringValue(name);
    if (Window* w = window()) w->makeFirstResponder(editor.get());
    // The stem is selected, so typing replaces the name and keeps the extension; a folder's whole name.
    const std::string selectedName = node->isDir || stem(name).empty() ? name : stem(name);
    editor->setSelectedRange(0, selectedName.size());
    setNeedsDisplay();
}

void FilesDrawer::controlTextDidEndEditing(TextField& field) {
    if (&field != editor.get() || !renaming) return;
    endRename(field.textMovement() == TextField::TextMovement::cancel);
}

// Ending the field's editing normally reaches endRename through controlTextDidEndEditing, which
// clears the renaming node, so the check below then finds nothing left to do.
void FilesDrawer::finishRename(TextField::TextMovement movement) {
    if (!editor) return;
    editor->endEditing(movement);
    // A field that was never first responder (no window) ends here.
    if (renaming) endRename(movement == TextField::TextMovement::cancel);
}

void FilesDrawer::cancelRename() { finishRename(TextField::TextMovement::cancel); }

// The single place where a rename is settled. Each path past the first check rebuilds the tree,
// which also restores the label that beginRename replaced with the bare name.
void FilesDrawer::endRename(bool cancelled) {
    if (!renaming) return;
    const auto node = renaming;
    // Cleared before anything else, so a second end-of-editing notice, for instance during the
    // rebuild, returns at once instead of renaming twice.
    renaming.reset();
    editor->isEditable = false;
    std::string name = editor->stringValue();
    const size_t a = name.find_first_not_of(" \t");
    // Trims spaces and tabs at both ends. For two spaces, "a b" and a tab, the first kept index is
    // 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain.
    name = a == std::string::npos ? std::string() : name.substr(a, name.find_last_not_of(" \t") - a + 1);
    const std::string old = PathText::lastComponent(node->url);
    // A slash would turn the name into a path and move the entry to another folder, so it counts
    // as no rename, like an empty or unchanged name.
    if (cancelled || name.empty() || name == old || name.find('/') != std::string::npos) return reroot();
    const std::string destination = PathText::joined(PathText::parent(node->url), name);
    // Renaming never replaces: a name taken meanwhile is refused by the rename itself.
    auto moved = ProjectFiles::renameNoReplace(node->url, destination);
    if (moved) Log::info("files: renamed " + old + " \u2192 " + name);
    else SystemBeep::play();
    reroot();
}

// Asks first, then moves the entry off the main thread so a slow disk does not stall the window.
// The rebuild is posted back to the drawer's run loop, since the outline belongs to the main
// thread, and is skipped if the drawer has gone.
void FilesDrawer::trash(const std::shared_ptr<Node>& node) {
    Alert alert;
    alert.messageText = "Move \u201c" + PathText::lastComponent(node->url) + "\u201d to the Trash?";
    alert.informativeText = node->url;
    alert.addButton("Move to Trash");
    alert.addButton("Cancel");
    if (alert.runModal() != ModalResponseValue::alertFirstButtonReturn) return;
    std::weak_ptr<FilesDrawer> weak = weakSelf();
    auto poster = loop_.poster();
    const std::string path = node->url;
    Background::run("vorn.files.trash", [weak, poster, path] {
        (void)Trash::move(path);
        poster.post([weak] {
            if (auto self = weak.lock()) self->reroot();
        });
    });
}

}  // namespace vorn
