// Attachments staged for the next reply: picked with ⌘⇧A, copied whole into the outbox (100 MiB
// each at most), shown as removable chips above the reply field, handed to the send.
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/OpenPanel.h"
#include "Platform/ui/Pasteboard.h"
#include "Vorn/base/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/tiles/messages/ReplyTextView.h"
#include "VornCore/messages/Attachments.h"
#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

std::string newUUID() {
    static std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    return fmt::format("{:08X}-{:04X}-4{:03X}-{:04X}-{:012X}", a >> 32, (a >> 16) & 0xffff, a & 0xfff,
                       0x8000 | ((b >> 48) & 0x3fff), b & 0xffffffffffffull);
}

}  // namespace

bool MessagesTile::canSendMedia() const {
    const Thread* t = currentThread();
    return t && t->canReply && supports("send_media");
}

void MessagesTile::pickAttachments() {
    const Thread* t = currentThread();
    if (!t || !t->canReply) return;
    if (!supports("send_media")) return note("ATTACHMENTS CAN'T BE SENT YET \u2014 THE PROVIDER DOESN'T SUPPORT IT");
    auto panel = std::make_shared<OpenPanel>();
    panel->message = "Attach pictures or videos";
    panel->prompt = "Attach";
    panel->canChooseFiles = true;
    panel->canChooseDirectories = false;
    panel->allowsMultipleSelection = true;
    // The desktop's chooser answers later; the tile may have closed by then.
    std::weak_ptr<MessagesTile> weak = weak_from_this();
    panel->begin([weak, panel](OpenPanel& answered) {
        auto self = weak.lock();
        if (!self) return;
        if (answered.urls.empty() && !answered.problem.empty()) return self->note(UnicodeText::upper(answered.problem));
        if (answered.urls.empty()) return;
        for (const auto& path : answered.urls) self->stageFile(path);
        self->renderStaged();
    });
}

void MessagesTile::stageFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(outboxPath(), ec);
    struct stat st {};
    const std::string name = Attachments::fileName(path);
    if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > Attachments::maxBytes) {
        note(UnicodeText::upper(name) + " IS OVER 100 MB");
        return;
    }
    const std::string copy = outboxPath() + "/" + Attachments::outboxName(newUUID(), path);
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        Log::warn("messages: could not stage " + name + ": " + ec.message());
        std::filesystem::remove(copy, ec);
        return;
    }
    staged.push_back(copy);
    // The provider is told the file's own name, not the copy's.
    stagedNames[copy] = name;
}

void MessagesTile::unstage(std::size_t index) {
    if (index >= staged.size()) return;
    std::error_code ec;
    std::filesystem::remove(staged[index], ec);
    stagedNames.erase(staged[index]);
    staged.erase(staged.begin() + static_cast<std::ptrdiff_t>(index));
    renderStaged();
}

void MessagesTile::renderStaged() { layoutViews(); }

std::vector<CGRect> MessagesTile::stagedChips() const {
    std::vector<CGRect> out;
    const auto& strip = card->frames.staged;
    double x = strip.x;
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const double w = std::ceil(TextLayout(AttributedString(Attachments::chipTitle(staged[i], i),
                                                               TextAttributes(Font::system(12), Color::black())))
                                       .size()
                                       .width) +
                         16;
        out.emplace_back(x, strip.y + 4, w, 26);
        x += w + 6;
    }
    return out;
}

// Paste and drop.

std::vector<std::string> MessagesTile::attachableURLs(const Pasteboard& pasteboard) {
    using Kind = MessagesProvider::Media::Kind;
    std::vector<std::string> out;
    for (auto& path : pasteboard.fileURLPaths()) {
        const Kind kind = Attachments::kindOf(path);
        if (kind == Kind::image || kind == Kind::video) out.push_back(std::move(path));
    }
    return out;
}

bool MessagesTile::clipboardLooksSecret(const Pasteboard& pasteboard) {
    const auto types = pasteboard.types();
    if (std::find(types.begin(), types.end(), SecretSniff::concealedType) != types.end()) return true;
    const auto text = pasteboard.string();
    return text && SecretSniff::chatLooksSecret(*text);
}

bool MessagesTile::canDrop(const Pasteboard& pasteboard) const {
    return canSendMedia() && (!attachableURLs(pasteboard).empty() || pasteboard.imagePNG());
}

bool MessagesTile::stageFrom(const Pasteboard& pasteboard) {
    const auto urls = attachableURLs(pasteboard);
    std::optional<std::string> png;
    if (urls.empty() && !(png = pasteboard.imagePNG())) return false;
    const Thread* t = currentThread();
    if (!t || !t->canReply) return true;
    if (!supports("send_media")) {
        note("ATTACHMENTS CAN'T BE SENT YET \u2014 THE PROVIDER DOESN'T SUPPORT IT");
        return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(outboxPath(), ec);
    for (const auto& url : urls) stageFile(url);
    // A picture without a file (a screenshot, a picture dragged out of a page) becomes a PNG of its own.
    if (png && png->size() <= Attachments::maxBytes) {
        const std::string copy = outboxPath() + "/" + newUUID() + ".png";
        if (writeFileAtomically(copy, *png)) {
            staged.push_back(copy);
            stagedNames[copy] = Attachments::fileName(copy);
        }
    }
    renderStaged();
    return true;
}

void MessagesTile::pasteIntoReply(bool optionHeld) {
    auto& board = Pasteboard::general();
    if (stageFrom(board)) return;
    if (!optionHeld && clipboardLooksSecret(board)) return refusedSecret(false);
    // The field's own guard is for its menu's Paste; this one has already been asked.
    if (const auto text = board.string(); text && !text->empty() && reply->replyEnabled) reply->insertText(*text);
    if (std::abs(std::max(std::ceil(reply->wantedHeight()), 32.0) - lastReplyH) > 0.5) layoutViews();
}

void MessagesTile::refusedSecret(bool dropped) {
    if (dropped) {
        note("THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT DROPPED \u00b7 \u2325 DROPS IT ANYWAY");
        Log::info("messages: refused a drop that looks secret (value not logged)");
        return;
    }
    note("THAT LOOKS LIKE A PASSWORD OR KEY \u2014 NOT PASTED \u00b7 \u2325\u2318V PASTES IT ANYWAY");
    Log::info("messages: refused a paste that looks secret (value not logged)");
}

}  // namespace vorn
