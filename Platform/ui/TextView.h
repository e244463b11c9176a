#pragma once
// A multi-line text view in the manner of NSTextView, used as a text field's field editor: plain
// text with a caret and selection, typing, replacing at the caret, undo and redo, cut, copy, paste
// and select all through the general pasteboard, the editing commands by selector, the used
// rectangle and the rectangles of characters for drawing over the text. Offsets are bytes of the
// UTF-8 text, always on character boundaries; the layout's character offsets are UTF-16 units.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/ui/DraggingDestination.h"
#include "Platform/ui/SpellChecker.h"
#include "Platform/ui/View.h"

namespace vorn {

class RichTextLayout;

class TextView : public View, public DraggingDestination {
public:
    explicit TextView(CGRect frame = {});
    ~TextView() override;
    bool isFlipped() const override { return true; }
    // A field editor types for the field it edits, which stays the first responder: a click in the
    // editor must not make it the first responder, or the field would resign, end its edit and leave
    // the editor behind, detached, taking every key typed after.
    bool acceptsFirstResponder() const override { return !isFieldEditor; }

    // The spelling and substitution switches of the system's text checking, kept as flags.
    struct TextChecking {
        bool continuousSpelling = false;
        bool grammar = false;
        bool automaticSpellingCorrection = false;
        bool automaticTextReplacement = false;
        bool automaticQuoteSubstitution = false;
        bool automaticDashSubstitution = false;
        bool automaticTextCompletion = false;
        bool automaticLinkDetection = false;
        bool automaticDataDetection = false;
        bool operator==(const TextChecking&) const = default;
    };

    bool isFieldEditor = false;
    bool isRichText = true;
    bool importsGraphics = false;
    bool allowsUndo = true;
    bool drawsBackground = true;
    bool isEditable = true;
    Color backgroundColor = Color::white();
    std::optional<Font> font;
    std::optional<Color> textColor;
    TextChecking checking;
    // Offered each editing command first (the field being edited, then its delegate); true when taken.
    std::function<bool(const std::string& selector)> commandHook;
    // Told after every change of the text.
    std::function<void()> onChange;

    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };

    const std::string& string() const { return text_; }
    // Replaces the whole text without undo; the caret goes to the end.
    void setString(std::string text);
    Range selectedRange() const { return selection_; }
    void setSelectedRange(Range range);

    // Types or inserts text at the caret, replacing the selection; undoable.
    void insertText(const std::string& text);
    void selectAll();
    void copy();
    void cut();
    // Pastes the general pasteboard's plain text (this editor holds plain text only).
    void paste();
    void pasteAsPlainText();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    void undo();
    void redo();

    // The editing command of a key as a field editor reads it (Option- or Control-Return breaks the
    // line), or empty when the key types.
    static std::string commandForKey(const Event& e);
    void keyDown(const Event& e) override;
    bool doCommand(const std::string& selector) override;
    void mouseDown(const Event& e) override;

    // Room between the view's edges and its text container, and the padding at each end of a line
    // inside the container (both 0 unless a view asks for them).
    CGSize textContainerInset;
    double lineFragmentPadding = 0;
    // Where the text starts in the view: the inset plus the line padding.
    CGPoint textContainerOrigin() const { return {textContainerInset.width + lineFragmentPadding, textContainerInset.height}; }
    // The rectangle the laid-out text uses (container coordinates).
    CGRect usedRect();
    // The rectangle of the character at a UTF-16 offset (container coordinates), none past the end.
    std::optional<CGRect> characterRect(std::int32_t utf16Offset);
    // For the character at a UTF-16 offset: the point just after the text of its line, and the
    // height of that line (container coordinates).
    std::optional<CGRect> lineEndRect(std::int32_t utf16Offset);
    // The font the text is laid out in.
    Font effectiveFont() const;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    // After every change of the text: redraws, checks the spelling when continuous checking is on, and
    // reports.
    virtual void didChangeText();

    // Spelling. The checker's document for this view (0: the default document).
    virtual std::int64_t spellCheckerDocumentTag() const { return 0; }
    // Offered the checker's results for the whole text first; what it returns is marked.
    std::function<std::vector<SpellChecker::Range>(std::vector<SpellChecker::Range>)> spellResultsFilter;
    // Checks the whole text now and marks its misspelt words (UTF-16 ranges), underlined when drawn.
    void checkSpelling();
    // Removes every misspelling mark.
    void clearSpellingState();
    const std::vector<SpellChecker::Range>& misspellings() const { return misspelled_; }
    // Whether the character at a UTF-16 offset carries a misspelling mark.
    bool isMisspelledAt(std::int32_t utf16Offset) const;
    // The UTF-16 offset of the character under a point of the view, if any.
    std::optional<std::int32_t> characterIndexAt(CGPoint point);
    // The word around a UTF-16 offset (UTF-16 range; empty when there is none).
    SpellChecker::Range wordRangeAt(std::int32_t utf16Offset) const;

    // Dropped plain text: an editable view takes it, inserted where it was dropped (at the end when
    // dropped past the text), undoably.
    DragOperation draggingEntered(const DraggingInfo& info) override;
    bool performDragOperation(const DraggingInfo& info) override;
    // Inserts `text` at the character under a point of the view (window coordinates).
    void insertDropped(const std::string& text, CGPoint locationInWindow);

private:
    struct Edit {
        std::string before;
        Range selection;
        std::string after;
        Range afterSelection;
    };
    void replace(Range range, const std::string& with);
    RichTextLayout& textLayout();

    std::string text_;
    Range selection_;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    std::unique_ptr<RichTextLayout> layout_;
    std::vector<SpellChecker::Range> misspelled_;
    double layoutWidth_ = -1;
};

}  // namespace vorn
