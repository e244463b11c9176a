#pragma once
// A URL kept as its absolute text, with the few parts the application reads: scheme, host, path
// (percent-decoded) and query. Parsing is strict enough to refuse text with blanks, control
// characters or the characters a URL never holds unescaped.
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class Url {
public:
    // A URL of the form scheme ":" rest; none for text that is not one.
    static std::optional<Url> parse(std::string_view text);
    // The file URL of an absolute path ("file://" and the percent-encoded path).
    static Url file(std::string_view absolutePath);
    // A URL with the given scheme whose path is `path`, percent-encoded as a URL path.
    static std::optional<Url> withPath(std::string_view scheme, std::string_view path);

    const std::string& absolute() const { return absolute_; }
    std::string scheme() const;  // lower-cased
    bool isFile() const { return scheme() == "file"; }
    // The host of a URL with an authority ("//host"), none otherwise.
    std::optional<std::string> host() const;
    // The path, percent-decoded (for a URL without an authority: what follows the scheme up to the query).
    std::string path() const;
    // The raw query after "?" (before any "#"); empty when there is none.
    std::string query() const;

    // Percent-decoding; none when an escape is malformed or the result is not UTF-8.
    static std::optional<std::string> percentDecoded(std::string_view text);
    static std::string percentEncodedPath(std::string_view path);

    bool operator==(const Url&) const = default;

private:
    explicit Url(std::string absolute) : absolute_(std::move(absolute)) {}
    std::string absolute_;
};

}  // namespace vorn
