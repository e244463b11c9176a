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
#include "Platform/ui/Menu.h"
#include "Platform/ui/SearchField.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/files/ProjectDisk.h"
#include "Vorn/shell/Log.h"
#include "Vorn/thoughts/DrawerSwitch.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/files/PathText.h"
#include "VornCore/files/ProjectTree.h"
#include "VornCore/text/HomePath.h"
#include "VornCore/text/TextFolding.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Url.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {

namespace {

double secondsSince1970(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double nowSeconds() { return secondsSince1970(std::chrono::system_clock::now()); }

std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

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
    editor = std::make_shared<TextField>();
    // The name is edited in the face it is listed in.
    editor->font = Font::monospacedSystem(11.5);
    editor->delegate = this;
    editor->setHidden(true);
    addSubview(editor);
    switcher = std::make_shared<DrawerSwitch>("THOUGHTS", "\u2318\u21E7J");
    addSubview(switcher);
    retheme();
    layout();
}

// ---- the tree ----

void FilesDrawer::setRoot(const std::optional<std::string>& folder) {
    std::optional<std::string> next;
    if (folder) next = PathText::standardised(*folder);
    if (next == root) return;
    saveExpansion();
    root = next;
    reroot();
}

void FilesDrawer::reroot() {
    index.reset();
    if (!root) {
        rootNode.reset();
        matches.reset();
        rows.clear();
        selected.reset();
        paint();
        return;
    }
    rules = IgnoreRules::load(*root, ProjectDisk::shared());
    rootNode = std::make_shared<Node>();
    rootNode->url = *root;
    rootNode->isDir = true;
    if (filtering()) return refilter();
    rebuildRows();
    restoreExpansion();
    paint();
}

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

bool FilesDrawer::isExpanded(const Node& node) const { return node.isDir && !node.folder && open_.count(node.url) > 0; }

void FilesDrawer::rebuildRows() {
    std::optional<std::string> keep;
    if (selected && *selected < rows.size()) keep = rows[*selected].node->url;
    rows.clear();
    selected.reset();
    if (matches) {
        for (const auto& m : *matches) rows.push_back({m, 0});
    } else if (rootNode) {
        addRows(rootNode, 0);
    }
    if (keep)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].node->url == *keep) selected = i;
    setNeedsDisplay();
}

void FilesDrawer::addRows(const std::shared_ptr<Node>& node, int level) {
    for (const auto& child : kids(*node)) {
        rows.push_back({child, level});
        if (child->isDir && open_.count(child->url)) addRows(child, level + 1);
    }
}

void FilesDrawer::expand(const std::shared_ptr<Node>& node) {
    if (!node->isDir) return;
    open_.insert(node->url);
    rebuildRows();
}

void FilesDrawer::collapse(const std::shared_ptr<Node>& node) {
    // Folders inside stay expanded for when this one opens again, as an outline keeps them.
    open_.erase(node->url);
    rebuildRows();
}

void FilesDrawer::saveExpansion() {
    if (!root || matches) return;
    std::set<std::string> open;
    for (const auto& row : rows)
        if (row.node->isDir && open_.count(row.node->url)) open.insert(row.node->url);
    expanded[*root] = std::move(open);
}

void FilesDrawer::restoreExpansion() {
    if (matches || !root) return;
    open_.clear();
    auto it = expanded.find(*root);
    if (it == expanded.end() || it->second.empty()) return rebuildRows();
    // A parent's row comes before its children's: expanding in row order reaches nested folders.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto node = rows[i].node;
        if (node->isDir && it->second.count(node->url) && !open_.count(node->url)) expand(node);
    }
}

// ---- changes on disk and marks ----

void FilesDrawer::refreshIfChanged() {
    if (!root || renaming) return;
    saveExpansion();
    std::vector<std::string> watched{*root};
    for (const auto& path : expanded[*root]) watched.push_back(path);
    std::string sig;
    for (size_t i = 0; i < watched.size(); ++i) {
        if (i) sig += "|";
        auto attributes = FileSystem::attributes(watched[i]);
        sig += attributes ? fmt::format("{:.9f}", secondsSince1970(attributes->modified)) : "-";
    }
    if (sig != lastSig) {
        if (!lastSig.empty()) reroot();
        lastSig = sig;
        return;
    }
    setNeedsDisplay();  // the five-minute marks come and go with time
}

void FilesDrawer::setEdited(std::set<std::string> paths) {
    if (paths == edited_) return;
    edited_ = std::move(paths);
    if (!renaming) setNeedsDisplay();
}

std::string FilesDrawer::mark(const Node& node, double now) const {
    if (edited_.count(node.url)) return "\u25cf ";
    if (node.isDir) return "";
    auto attributes = FileSystem::attributes(node.url);
    if (attributes && now - secondsSince1970(attributes->modified) < recentSeconds) return "\u25e6 ";
    return "";
}

// ---- filtering ----

bool FilesDrawer::filtering() const { return !trimmed(query->stringValue()).empty(); }

void FilesDrawer::refilter() {
    if (!root || !filtering()) {
        if (matches) {
            matches.reset();
            rebuildRows();
            restoreExpansion();
            paint();
        }
        return;
    }
    if (!index || index->root != *root) return buildIndex(*root);
    std::vector<std::shared_ptr<Node>> found;
    for (const auto& rel : FileFilter::filter(index->files, query->stringValue(), matchLimit)) {
        auto node = std::make_shared<Node>();
        node->url = PathText::joined(*root, rel);
        node->folder = rel.find('/') == std::string::npos ? std::string() : rel.substr(0, rel.rfind('/'));
        found.push_back(std::move(node));
    }
    matches = std::move(found);
    rebuildRows();
    if (!rows.empty()) select(0);
    paint();
}

void FilesDrawer::buildIndex(const std::string& rootPath) {
    if (indexing == rootPath) return;
    indexing = rootPath;
    const uint64_t run = ++indexRun_;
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
            if (!self || run != self->indexRun_) return;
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

void FilesDrawer::select(size_t row) {
    if (row >= rows.size()) return;
    selected = row;
    // Scrolled into view.
    double top = 0;
    for (size_t i = 0; i < row; ++i) top += rowHeight(rows[i]);
    const double h = rowHeight(rows[row]), visible = listRect().height();
    if (top < scroll_) scroll_ = top;
    else if (top + h > scroll_ + visible) scroll_ = top + h - visible;
    setNeedsDisplay();
}

void FilesDrawer::clicked(size_t row, bool option) {
    if (row >= rows.size()) return;
    select(row);
    const auto node = rows[row].node;
    if (node->isDir) {
        if (open_.count(node->url)) collapse(node);
        else expand(node);
        saveExpansion();
        return;
    }
    if (option) {
        if (onInsertPath) onInsertPath(node->url);
    } else if (onOpen) {
        onOpen(node->url);
    }
}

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
        const size_t row = selected.value_or(0);
        if (matches && row < rows.size() && !rows[row].node->isDir) {
            const bool option = selector == "insertNewlineIgnoringFieldEditor:";
            if (option && onInsertPath) onInsertPath(rows[row].node->url);
            else if (!option && onOpen) onOpen(rows[row].node->url);
        }
        return true;
    }
    if (selector == "moveDown:" || selector == "moveUp:") {
        if (rows.empty()) return true;
        size_t row = 0;
        if (selected) {
            row = *selected;
            if (selector == "moveDown:" && row + 1 < rows.size()) ++row;
            if (selector == "moveUp:" && row > 0) --row;
        }
        select(row);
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
    if (!matches) saveExpansion();
    refilter();
    paint();
}

// ---- texts, layout and drawing ----

std::string FilesDrawer::headerText() const {
    return "FILES \u00b7 " + (root ? upper(AgentRecord::projectName(*root)) : std::string("\u2014"));
}

std::string FilesDrawer::pathLine() const {
    if (matches) {
        if (!index) return "indexing\u2026";
        return fmt::format("{} of {}{} files", matches->size(), index->files.files.size(), index->truncated ? "+" : "");
    }
    if (filtering()) return "indexing\u2026";
    return root ? HomePath::abbreviated(*root, Paths::home()) : std::string();
}

CGRect FilesDrawer::listRect() const {
    const double w = bounds().width(), h = bounds().height();
    return CGRect(4, 76, std::max(0.0, w - 8), std::max(0.0, h - 76 - 24 - 16));
}

void FilesDrawer::layout() {
    const double w = bounds().width();
    query->setFrame(CGRect(8, 48, std::max(0.0, w - 16), 22));
    switcher->setFrame(CGRect(w - 12 - 96, 11, 96, 16));
    paint();
}

void FilesDrawer::paint() {
    const double w = bounds().width(), h = bounds().height();
    const double pillW = (w - 16 - 18) * 0.25;
    std::weak_ptr<FilesDrawer> weak = weakSelf();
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
             d.showIgnored = !d.showIgnored;
             d.reroot();
         })},
        {"FINDER", act([](FilesDrawer& d) {
             if (d.root) URLOpener::open(Url::file(*d.root).absolute());
         })},
    };
    for (size_t i = 0; i < table.size(); ++i)
        pills.push_back({CGRect(8 + static_cast<double>(i) * (pillW + 6), h - 24 - 8, pillW, 24), table[i].first, table[i].second});
    setNeedsDisplay();
}

void FilesDrawer::retheme() {
    const auto& palette = Theme::palette();
    layer()->backgroundColor = toColor(palette.ground);
    layer()->borderColor = toColor(Theme::alertActive ? palette.alert : palette.band);
    paint();
}

void FilesDrawer::draw(GraphicsContext& ctx, const CGRect&) {
    const auto& palette = Theme::palette();
    const double w = bounds().width();
    const Color text = toColor(palette.text);
    TextLayout::Options cut;
    cut.truncation = TextTruncation::middle;
    cut.width = std::max(0.0, w - 24 - 96);
    drawText(ctx, AttributedString(headerText(), TextAttributes{Theme::display(15), toColor(Theme::accent(1)), 1.2}),
             CGRect(12, 8, std::max(0.0, w - 24 - 96), 20), cut);
    cut.width = std::max(0.0, w - 24);
    drawText(ctx, AttributedString(pathLine(), TextAttributes{Font::monospacedSystem(10), text.withAlpha(0.5)}),
             CGRect(12, 28, std::max(0.0, w - 24), 16), cut);

    const CGRect list = listRect();
    ctx.saveGState();
    ctx.clipToRect(list);
    const double now = nowSeconds();
    double y = list.minY() - scroll_;
    const Color primary = toColor(palette.primary);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const double rh = rowHeight(row);
        if (y + rh >= list.minY() && y <= list.maxY()) {
            const Node& node = *row.node;
            if (selected == i) {
                ctx.setFillColor(toColor(Theme::accent(1)).withAlpha(0.22));
                ctx.fill(CGRect(list.minX(), y, list.width(), rh));
            }
            const bool isEdited = edited_.count(node.url) > 0;
            const Color colour = node.ignored ? text.withAlpha(0.35)
                                 : isEdited   ? primary
                                 : node.isDir ? toColor(Theme::accent(1))
                                              : text.withAlpha(0.88);
            const std::string label = mark(node, now) + PathText::lastComponent(node.url);
            const double x = list.minX() + 2 + row.level * 12.0;
            TextLayout::Options tail;
            tail.truncation = TextTruncation::end;
            tail.width = std::max(0.0, list.maxX() - 2 - x);
            if (node.folder) {
                // The typed words in bold where they first occur in the name (where folding keeps
                // the bytes in place, so positions in the folded text are positions in the name).
                AttributedString shown;
                std::vector<std::pair<size_t, size_t>> spans;
                const std::string folded = UnicodeText::folded(label);
                if (folded.size() == label.size())
                    for (const auto& word : UnicodeText::whitespaceWords(query->stringValue())) {
                        const std::string f = UnicodeText::folded(word);
                        const size_t at = f.empty() ? std::string::npos : folded.find(f);
                        if (at != std::string::npos) spans.push_back({at, f.size()});
                    }
                std::sort(spans.begin(), spans.end());
                size_t pos = 0;
                for (auto [at, len] : spans) {
                    if (at < pos) continue;
                    shown.append(label.substr(pos, at - pos), TextAttributes{Font::monospacedSystem(11.5, Font::Weight::medium), colour});
                    shown.append(label.substr(at, len), TextAttributes{Font::monospacedSystem(11.5, Font::Weight::bold), primary});
                    pos = at + len;
                }
                shown.append(label.substr(std::min(pos, label.size())), TextAttributes{Font::monospacedSystem(11.5, Font::Weight::medium), colour});
                drawText(ctx, shown, CGRect(list.minX() + 4, y + 2, list.width() - 8, 16), tail);
                TextLayout::Options middle = tail;
                middle.truncation = TextTruncation::middle;
                drawText(ctx, AttributedString(node.folder->empty() ? "/" : *node.folder,
                                               TextAttributes{Font::monospacedSystem(10), text.withAlpha(0.5)}),
                         CGRect(list.minX() + 4, y + 18, list.width() - 8, 14), middle);
            } else if (renaming.get() != &node) {
                Font font = node.isDir ? Theme::display(13) : Font::monospacedSystem(11.5);
                drawText(ctx, AttributedString(label, TextAttributes{font, colour, node.isDir ? 0.8 : 0.0}), CGRect(x, y, tail.width.value_or(0), rh), tail);
            }
        }
        y += rh;
    }
    ctx.restoreGState();

    for (size_t i = 0; i < pills.size(); ++i) {
        const Pill& pill = pills[i];
        SRGBColour fill = i == 0 ? Theme::accent(3) : Theme::accent(1);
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
        drawText(ctx, AttributedString(pill.label, TextAttributes{Theme::display(13), toColor(Theme::ink(fill)), 1}),
                 pill.rect.insetBy(8, 4), centred);
    }
}

std::optional<size_t> FilesDrawer::rowAt(CGPoint p) const {
    const CGRect list = listRect();
    if (!list.contains(p)) return std::nullopt;
    double y = list.minY() - scroll_;
    for (size_t i = 0; i < rows.size(); ++i) {
        const double rh = rowHeight(rows[i]);
        if (p.y >= y && p.y < y + rh) return i;
        y += rh;
    }
    return std::nullopt;
}

void FilesDrawer::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& pill : pills)
        if (pill.rect.contains(p)) return pill.action();
    if (auto row = rowAt(p)) return clicked(*row, (e.modifierFlags & NSEventModifierFlagOption) != 0);
    View::mouseDown(e);
}

void FilesDrawer::rightMouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    auto menu = menuFor(rowAt(p));
    if (menu->numberOfItems() > 0) menu->popUp(nullptr, p, this);
}

void FilesDrawer::scrollWheel(const Event& e) {
    double total = 0;
    for (const auto& row : rows) total += rowHeight(row);
    scroll_ = std::clamp(scroll_ - e.scrollingDeltaY, 0.0, std::max(0.0, total - listRect().height()));
    setNeedsDisplay();
}

}  // namespace vorn
