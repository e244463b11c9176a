/*
 * Builds the one-line clip description by collecting parts in a fixed order, origin, source host,
 * then content and age, and joining them with dots. Age and staleness are worked out before the
 * content is looked at, because the image, concealed and text branches all need them. The caller
 * passes in the pasteboard's state and the clock.
 */
#include "VornCore/agenttile/ClipVibe.h"

#include "VornCore/agenttile/PasteDocument.h"
#include "VornCore/agenttile/PasteGuard.h"
#include "VornCore/text/SecretSniff.h"
#include "VornCore/text/TextLines.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Url.h"

#include <algorithm>

namespace vorn {
namespace {

bool holds(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

ClipVibe ClipVibe::read(const std::optional<std::string>& text, const std::vector<std::string>& types,
                        const std::optional<std::string>& sourceURL,
                        std::optional<std::chrono::system_clock::time_point> changedAt,
                        std::chrono::system_clock::time_point now) {
    const bool image = std::any_of(std::begin(imageTypes), std::end(imageTypes),
                                   [&](std::string_view t) { return holds(types, t); });
    const bool noText = !text || text->empty();
    // An empty clip returns before any age is computed, so it is not marked suspect however old it
    // is.
    if (noText && !image) return ClipVibe{"CLIP · EMPTY", false};

    std::vector<std::string> parts{"CLIP", holds(types, remoteType) ? "REMOTE" : "THIS MAC"};
    if (sourceURL) {
        if (const std::optional<Url> url = Url::parse(*sourceURL)) {
            if (std::optional<std::string> host = url->host()) {
                if (host->starts_with("www.")) host->erase(0, 4);
                if (!host->empty()) parts.push_back(UnicodeText::upper(*host));
            }
        }
    }
    std::string age;
    bool stale = false;
    // Without a known change time the clip counts as stale.
    if (!changedAt) {
        age = "BEFORE VORN STARTED";
        stale = true;
    } else {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *changedAt).count();
        if (seconds < 60) age = "JUST NOW";
        else if (seconds < 3600) age = std::to_string(seconds / 60) + "M AGO";
        else age = std::to_string(seconds / 3600) + "H AGO";
        // The comparison is strict: at 600 s the line says "10M AGO" and is not suspect, at 601 s
        // it says the same and is.
        stale = seconds > staleAfter.count();
    }

    // An image is described only when there is no text; text alongside an image takes the branches
    // below.
    if (noText) {
        parts.insert(parts.end(), {"IMAGE", age, "⌘V → [image: …]"});
    } else if (holds(types, SecretSniff::concealedType)) {
        // A clip marked concealed shows neither line count nor glimpse, so this test has to come
        // before the text branch.
        parts.insert(parts.end(), {"CONCEALED", age});
    } else {
        const std::string_view trimmed = UnicodeText::trimWhite(*text);
        const auto lines = UnicodeText::split(trimmed, '\n', true).size();
        parts.push_back(std::to_string(lines) + " LINE" + (lines == 1 ? "" : "S"));
        parts.push_back(age);
        if (PasteDocument::isDocument(*text)) parts.emplace_back("⌘V → DOCUMENT");
        std::string_view first;
        for (std::string_view line : UnicodeText::split(trimmed, '\n', false)) {
            first = line;
            break;
        }
        // Only the glimpse is withheld here; line count and age are already in the line.
        if (PasteGuard::looksSecret(first)) {
            parts.emplace_back("CONCEALED");
        } else {
            std::string glimpse(first);
            // Sixty characters fit whole; 61 are cut to 59 plus the ellipsis, so a glimpse stays
            // within 60.
            if (UnicodeText::characterCount(glimpse) > 60)
                glimpse = std::string(UnicodeText::characterPrefix(glimpse, 59)) + "…";
            parts.push_back("“" + glimpse + "”");
        }
    }
    return ClipVibe{TextLines::join(parts, " · "), stale};
}

}  // namespace vorn
