#pragma once
// Which stretches of a reply the spell checker must leave alone, for one conversation: the words the
// conversation itself uses (names of the thread and its people, name-like words that recur in recent
// messages), a glossary of product words, the words the user told the field to ignore here, and code
// spans, links, handles, paths, identifiers and numbers. Ranges are UTF-16 code units of the text, as
// the text system counts them. A plain value used by its reply field on the main thread.
#include "VornCore/messages/MessagesProvider.h"
#include "VornCore/text/IcuRegex.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class SpellShield {
public:
    using Range = IcuRegex::Range;
    // A range at this location has no location.
    static constexpr std::int32_t notFound = std::numeric_limits<std::int32_t>::max();
    static constexpr std::size_t recentLimit = 200;
    static const std::vector<std::string>& glossary();

    const std::optional<std::string>& conversationID() const { return conversationID_; }
    // Words are kept in canonical (NFC) form, so canonically equivalent spellings compare equal.
    const std::set<std::string>& contextTerms() const { return contextTerms_; }
    const std::set<std::string>& manualTerms() const { return manualTerms_; }
    std::set<std::string> ignoredWords() const;

    void update(const std::optional<std::string>& conversationID, const MessagesProvider::Thread* thread,
                const std::vector<MessagesProvider::Message>& messages);
    // A single whole word to stop flagging in this conversation; anything else is refused.
    void ignore(std::string_view word);
    std::vector<Range> protectedRanges(std::u16string_view text) const;

    static std::vector<Range> neverCorrectRanges(std::u16string_view text);
    static bool intersects(Range range, const std::vector<Range>& ranges);
    // Code spans: a backtick run up to the end of the next run at least as long, or to the end.
    static std::vector<Range> codeSpans(std::u16string_view text);

private:
    static std::vector<Range> merged(std::vector<Range> ranges);
    static bool isNameLike(std::u16string_view word);

    std::optional<std::string> conversationID_;
    std::set<std::string> contextTerms_;
    std::set<std::string> manualTerms_;
};

}  // namespace vorn
