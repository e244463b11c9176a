#pragma once
// Link previews without input or output: the card value and its JSON form, the first web link of a
// message, a page's preview metadata, character references, the video service's oEmbed request, image
// types by magic number, and whether a numeric address is public (checked before every fetch).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::URLCard {

struct Card {
    std::string url;
    std::string host;
    std::string title;
    std::string description;
    std::string site;
    std::string image;
    bool operator==(const Card&) const = default;
};

struct PageMeta {
    std::string title;
    std::string description;
    std::string site;
    std::string image;  // raw, possibly relative
    bool operator==(const PageMeta&) const = default;
};

std::string json(const Card& card);
// All six members must be strings; anything else gives none.
std::optional<Card> cardFromJSON(std::string_view text);

std::optional<std::string> firstURL(std::string_view text);
PageMeta parse(std::string_view html);
// Full texts of the case-insensitive matches; a pattern that does not compile matches nothing.
std::vector<std::string> matches(std::string_view pattern, std::string_view text);
std::string unescape(std::string_view text);
// White space runs collapsed to one blank, ends trimmed, cut to `limit` characters.
std::string collapse(std::string_view text, std::size_t limit);
std::optional<std::string> youtubeOEmbed(std::string_view link);
// The video service's oEmbed answer as page metadata: its title (collapsed, 200 characters), author
// (300) as the description, thumbnail as the image and the site "YouTube"; none when it is not a JSON
// object or has no title.
std::optional<PageMeta> oEmbed(std::string_view answer);
std::optional<std::string> imageExt(std::string_view bytes);
bool isPublic(std::string_view address);
bool isPublicV6(std::string_view address);

}  // namespace vorn::URLCard
