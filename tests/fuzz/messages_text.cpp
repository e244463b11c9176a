// Arbitrary text through the readers of web pages and chat text: link-card page parses, character
// references, first links, addresses, oEmbed requests and answers, secret sniffing and the spell shield's
// ranges. None may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

#include "VornCore/messages/SpellShield.h"
#include "VornCore/messages/URLCard.h"
#include "VornCore/text/SecretSniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    vorn::URLCard::parse(text);
    vorn::URLCard::unescape(text);
    vorn::URLCard::firstURL(text);
    vorn::URLCard::isPublic(text);
    vorn::URLCard::youtubeOEmbed(text);
    vorn::URLCard::imageExt(text);
    vorn::URLCard::cardFromJSON(text);
    vorn::URLCard::oEmbed(text);
    vorn::SecretSniff::looksSecret(text);
    vorn::SecretSniff::chatLooksSecret(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(size)));
    std::u16string u16(u.getBuffer(), static_cast<std::size_t>(u.length()));
    vorn::SpellShield shield;
    vorn::MessagesProvider::Message m;
    m.text = std::string(text);
    shield.update("c", nullptr, {m, m});
    shield.ignore(text);
    shield.protectedRanges(u16);
    return 0;
}
