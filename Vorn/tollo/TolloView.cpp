#include "Vorn/tollo/TolloView.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/PanelFace.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr std::string_view kSectionNames[] = {"NEEDS", "CHANNELS", "LISTEN", "LEDGER", "REQUESTS", "ROSTER"};
}

std::string_view TolloView::rawValue(Section section) { return kSectionNames[int(section)]; }

std::optional<TolloView::Section> TolloView::sectionFromRaw(std::string_view raw) {
    for (int i = 0; i < 6; ++i)
        if (kSectionNames[i] == raw) return Section(i);
    return std::nullopt;
}

TolloView::TolloView(CGRect frame) {
    setFrame(frame);
    setWantsLayer(true);
    if (auto stored = UserDefaults::standard().string("tollo.section"))
        if (auto section = sectionFromRaw(*stored)) section_ = *section;
}

void TolloView::setFailure(std::optional<Tollo::Failure> failure) {
    failure_ = std::move(failure);
    setNeedsDisplay();
}

void TolloView::setScanning(bool on) {
    if (scanning_ == on) return;
    scanning_ = on;
    rebuild();
}

void TolloView::setSection(Section section) {
    section_ = section;
    UserDefaults::standard().setString("tollo.section", std::string(rawValue(section)));
    rebuild();
}

void TolloView::rebuild() {
    ++rebuilds_;
    setNeedsDisplay();
}

void TolloView::openChannel(const std::string& channel) {
    drill = channel;
    detail.reset();
    if (snapshot)
        if (const Tollo::Channel* found = snapshot->channel(channel)) detail = *found;
    rebuild();
    if (onDrill) onDrill(channel);
}

std::vector<std::string> TolloView::lines() const {
    std::vector<std::string> out;
    if (failure_) out.push_back("POLL FAILED \u2014 " + failure_->title + " \u00b7 " + failure_->detail);
    if (failure_ && failure_->fix) out.push_back("FIX: " + *failure_->fix);
    std::string head = std::string(rawValue(section_)) + (scanning_ ? "  \u00b7  SCANNING\u2026" : "");
    if (drill) head += "  \u00b7  #" + *drill;
    out.push_back(head);
    if (!snapshot) {
        out.push_back("STANDING BY");
        return out;
    }
    out.push_back("ATTENTION " + snapshot->attentionLabel() + "  \u00b7  " + std::to_string(snapshot->channels.size()) +
                  " CHANNELS  \u00b7  " + std::to_string(snapshot->held()) + " HELD  \u00b7  " +
                  std::to_string(snapshot->deaf()) + " DEAF" + (snapshot->blackout() ? "  \u00b7  BLACKOUT" : ""));
    for (const auto& need : Tollo::needs(*snapshot))
        out.push_back("#" + need.channel + "  " + need.title + " \u2014 " + need.detail);
    return out;
}

void TolloView::draw(GraphicsContext& ctx, const CGRect&) {
    PanelFace{SRGBColour{0, 0, 0, 1}, Theme::palette().band, "TOLLO \u00b7 FLEET COMMS", lines()}.draw(*this, ctx);
}

}  // namespace vorn
