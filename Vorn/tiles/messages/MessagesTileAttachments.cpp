// Attachments staged for the next reply: picked with ⌘⇧A, copied whole into the outbox (100 MiB
// each at most), shown as removable chips above the reply field, handed to the send.
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/OpenPanel.h"
#include "Vorn/shell/Log.h"
#include "Vorn/tiles/messages/MessagesCard.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "VornCore/messages/Attachments.h"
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
    OpenPanel panel;
    panel.message = "Attach pictures or videos";
    panel.prompt = "Attach";
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = true;
    if (!panel.runModal() || !panel.url) return;
    stageFile(*panel.url);
    renderStaged();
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

}  // namespace vorn
