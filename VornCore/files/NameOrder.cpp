#include "VornCore/files/NameOrder.h"

#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

namespace vorn::NameOrder {

namespace {

// One collator per thread: the project walk sorts on a background queue.
icu::Collator* collator() {
    thread_local std::unique_ptr<icu::Collator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale collates by code point (capitals first): names then sort as the root
        // collation does, as any other locale would.
        icu::Locale locale = icu::Locale::getDefault();
        if (locale.isBogus() || std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) c.reset();
        if (c) c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    return made.get();
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    if (icu::Collator* c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

}  // namespace vorn::NameOrder
