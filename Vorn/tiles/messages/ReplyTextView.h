#pragma once
// The Messages tile's reply field: an editable text view that grows with its text up to five lines,
// sends on Return (Option- or Control-Return break the line), shows a placeholder while empty, stays
// read-only while the open conversation cannot be answered, and refuses to paste a secret-looking
// text (Option held pastes it anyway).
#include <functional>
#include <string>

#include "Platform/ui/TextView.h"

namespace vorn {

class ReplyTextView : public TextView {
public:
    ReplyTextView();

    std::string placeholder;
    bool replyEnabled = false;
    bool veiled = false;
    std::function<void()> onSend;
    // Told when a paste was refused for looking secret.
    std::function<void()> onSecretPaste;

    // The height the text wants: its lines (at most five) plus the insets.
    double wantedHeight();
    void retheme();

    void keyDown(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;

private:
    bool optionHeld_ = false;
};

}  // namespace vorn
