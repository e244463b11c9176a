// The feedback card: a small form that files a bug report, a feature request or a comment with the
// maker's feedback service, opened empty or pre-filled with a report an agent drafted. SEND is
// ignored while a report is on its way, so a double press files it once.
#include "Platform/core/RunLoop.h"
#include "Platform/net/URLSession.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Vorn/cards/FeedbackCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/cards/FeedbackSender.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using K = CardTint::Kind;

// One table drives both the making and the painting of the kind pills, so a new kind needs just
// one row here. The widths matter: from x 16 with gaps of 8, the pills start at 16, 116 and 216,
// and the last ends at 324 on a card 470 wide.
struct KindPill {
    Feedback::Kind kind;
    const char* label;
    double width;
};
const KindPill kKindPills[] = {{Feedback::Kind::bug, "BUG", 92}, {Feedback::Kind::feature, "FEATURE", 92},
                               {Feedback::Kind::comment, "COMMENT", 108}};

}  // namespace

// Without a draft this is a plain toggle. With one it always builds a new form, replacing whatever
// the open one held, so an agent's draft is never answered by closing the card.
void FeedbackCard::toggle(const Rect& near, const std::optional<InfoCards::Draft>& draft) {
    if (cards_.showing() == "feedback" && !draft) {
        cards_.close();
        return;
    }
    cards_.close();
    // The extra 24 is the height of the "DRAFTED BY" line. That line takes y down by the same 24,
    // so the kind pills sit at 300 in both forms (372 - 72, or 396 - 72 - 24) and the rest of the
    // layout is shared, down to the buttons at 46.
    const double W = 470, H = draft ? 396 : 372;
    auto view = cards_.card(W, H, "Vorn \u00b7 Feedback");
    double y = H - 72;
    if (draft) {
        fbKind = draft->kind;
        fbVia = draft->via;
        view->addSubview(InfoCards::label(UnicodeText::upper("DRAFTED BY " + draft->via + " \u2014 READ IT BEFORE YOU SEND IT"), Theme::display(10),
                               CardTint::accentAt(3), CGRect(16, y + 4, 438, 14)));
        y -= 24;
    } else {
        // Both are reset here so that an earlier draft's kind and sender do not carry over into an
        // empty form.
        fbKind = Feedback::Kind::bug;
        fbVia.reset();
    }
    double x = 16;
    for (const auto& pill : kKindPills) {
        const Feedback::Kind kind = pill.kind;
        // The kind is captured by value, since the pill's action runs long after the loop has
        // ended.
        auto button = cards_.pillButton(pill.label, CardTint::of(K::panel), CGRect(x, y, pill.width, 26),
                                 [kind](InfoCards& cards, Control&) { cards.feedbackCard.pickKind(kind); });
        button->identifier = std::string("fb.") + pill.label;
        fbPills[kind] = button;
        view->addSubview(button);
        x += pill.width + 8;
    }
    y -= 26;
    view->addSubview(InfoCards::label("TITLE", Theme::display(10), CardTint::of(K::text, 0.5), CGRect(16, y, 200, 14)));
    y -= 30;
    auto title = std::make_shared<TextField>(CGRect(16, y, 438, 26));
    title->identifier = "fb.title";
    title->font = Font::system(13);
    title->placeholderString = "one line \u2014 what happened, or what you want";
    if (draft) title->setStringValue(draft->title);
    // The controller keeps the title field, and the field keeps this action; a strong pointer in
    // it would close a cycle and neither would be freed.
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    title->action = [weak](Control&) {
        if (auto self = weak.lock()) self->feedbackCard.sendFeedback();
    };
    view->addSubview(title);
    fbTitle = title;
    formField = title;
    y -= 22;
    view->addSubview(InfoCards::label("DETAILS", Theme::display(10), CardTint::of(K::text, 0.5), CGRect(16, y, 200, 14)));
    y -= 108;
    auto scroll = std::make_shared<ScrollView>(CGRect(16, y, 438, 104));
    auto body = std::make_shared<TextView>(CGRect(0, 0, 438, 104));
    body->identifier = "fb.body";
    body->textColor = InfoCards::color(CardTint::of(K::text));
    if (draft) body->setString(draft->body);
    scroll->setDocumentView(body);
    view->addSubview(scroll);
    fbBody = body;
    y -= 34;
    // The fallback is the same word sendFeedback uses, so without a provider the line shown still
    // matches the context sent.
    view->addSubview(InfoCards::label("SENT WITH THIS REPORT \u2014 " + (cards_.feedbackContext ? cards_.feedbackContext() : std::string("Vorn")), InfoCards::mono(10),
                           CardTint::of(K::text, 0.45), CGRect(16, y, 438, 30), TextAlignment::left, 2));
    y -= 34;
    fbStatus = InfoCards::label("", Theme::display(11), CardTint::accentAt(2), CGRect(16, y + 4, 248, 16));
    fbStatus->identifier = "fb.status";
    view->addSubview(fbStatus);
    auto send = cards_.pillButton("SEND", CardTint::of(K::primary), CGRect(366, y, 88, 28), [](InfoCards& c, Control&) { c.feedbackCard.sendFeedback(); });
    send->identifier = "fb.send";
    view->addSubview(send);
    auto cancel = cards_.pillButton("CANCEL", CardTint::of(K::panel), CGRect(282, y, 78, 28), [](InfoCards& c, Control&) { c.cancelSetup(); });
    cancel->identifier = "fb.cancel";
    view->addSubview(cancel);
    // The pills were all made in the unchosen tint; this marks the one in fbKind, which for a
    // draft may not be the first.
    paintKindPills();
    cards_.show(view, "feedback", near, true);
}

// Dropping the title field also makes sendFeedback return at once, as there is no form left to
// read. fbSending is left alone on purpose of the guard: a request still on its way goes on
// blocking a second one, even from a form opened anew.
void FeedbackCard::forget() {
    formField.reset();
    fbTitle.reset();
    fbBody.reset();
    fbStatus.reset();
    fbPills.clear();
    fbVia.reset();
}

void FeedbackCard::pickKind(Feedback::Kind kind) {
    fbKind = kind;
    paintKindPills();
}

// Repaints every pill from fbKind rather than only the two that changed, so it serves both the
// first painting and later picks. A kind without a pill is skipped, which makes the call harmless
// after forget().
void FeedbackCard::paintKindPills() {
    for (const auto& pill : kKindPills) {
        auto it = fbPills.find(pill.kind);
        if (it == fbPills.end()) continue;
        const bool chosen = pill.kind == fbKind;
        it->second->layer()->backgroundColor = InfoCards::color(CardTint::of(chosen ? K::primary : K::panel));
        // Kind pills carry their label centred, unlike the other pills' right-set titles.
        it->second->alignment = TextAlignment::center;
        it->second->titleTailIndent = 0;
        // The colour is part of the attributed title, so the whole title is replaced: ground
        // colour on the chosen pill's primary fill, dimmed text on the others.
        it->second->attributedTitle = AttributedString(
            pill.label, TextAttributes(Theme::display(13), InfoCards::color(chosen ? CardTint::of(K::ground) : CardTint::of(K::text, 0.7)), 1.6));
        it->second->setNeedsDisplay();
    }
}

// Reached from both the SEND pill and the title field's action, so the guards sit here. The
// details may be empty, but a title that is blank once trimmed stops the report before fbSending
// is set, leaving the person free to fill it in and send again.
void FeedbackCard::sendFeedback() {
    if (!fbTitle || fbSending) return;
    Feedback::Report report;
    report.kind = fbKind;
    report.title = fbTitle->stringValue();
    report.body = fbBody ? fbBody->string() : std::string();
    report.context = cards_.feedbackContext ? cards_.feedbackContext() : std::string("Vorn");
    report.via = fbVia;
    auto status = [this](const std::string& text, CardTint tint) {
        if (fbStatus) fbStatus->setText(AttributedString(text, TextAttributes(Theme::display(11), InfoCards::color(tint))));
    };
    if (report.trimmedTitle().empty()) {
        status("A TITLE IS REQUIRED", CardTint::of(K::alert));
        return;
    }
    status("SENDING\u2026", CardTint::accentAt(2));
    // Set before the request starts and cleared only by the posted block below.
    fbSending = true;
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    // The completion touches no card itself. It carries a weak pointer, the main loop's poster and
    // its own copy of the kind, and hands the result over so that the form is changed on the main
    // loop.
    RunLoop::Poster poster = RunLoop::main().poster();
    const std::string kind(rawValue(report.kind));
    Feedback::send(
        report, URLSession::shared(),
        [weak, poster, kind](Result<std::string, Feedback::SendError> result) {
            poster.post([weak, kind, result = std::move(result)] {
                auto self = weak.lock();
                if (!self) return;
                // Cleared before the result is looked at, so a refusal leaves SEND working for
                // another try.
                self->feedbackCard.fbSending = false;
                auto status = [&](const std::string& text, CardTint tint) {
                    // The label is looked up again now because the form may have been closed since
                    // the send; then there is none and the message is dropped.
                    if (self->feedbackCard.fbStatus)
                        self->feedbackCard.fbStatus->setText(AttributedString(text, TextAttributes(Theme::display(11), InfoCards::color(tint))));
                };
                if (result) {
                    const std::string& ref = *result;
                    Log::info("feedback: " + kind + " filed (" + ref + ")");
                    // A reference that begins with "http" is shown as it is; any other gets a
                    // number sign, so "42" reads "FILED #42".
                    status("THANK YOU \u00b7 FILED " + (ref.rfind("http", 0) == 0 ? ref : "#" + ref), CardTint::of(K::primary));
                    self->afterMainTurn(2.2, [](InfoCards& cards) {
                        // The kind is tested again after the 2.2 seconds so that a different card
                        // opened meanwhile stays up.
                        if (cards.showing() == "feedback") cards.close();
                    });
                    return;
                }
                const std::string message = result.error().description();
                Log::warn("feedback: refused \u2014 " + message);
                // The card stays open with its text after a refusal, unlike after a success.
                status("NOT SENT \u00b7 " + UnicodeText::upper(message), CardTint::of(K::alert));
            });
        },
        cards_.feedbackEndpoint);
}

}  // namespace vorn
