#pragma once
// Pasteboards: named stores of typed data (strings and bytes by uniform type identifier) with a
// change count that every clearing raises.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

namespace PasteboardType {
inline constexpr const char* string = "public.utf8-plain-text";
inline constexpr const char* png = "public.png";
inline constexpr const char* jpeg = "public.jpeg";
inline constexpr const char* gif = "com.compuserve.gif";
inline constexpr const char* tiff = "public.tiff";
inline constexpr const char* fileURL = "public.file-url";
inline constexpr const char* URL = "public.url";
inline constexpr const char* html = "public.html";
inline constexpr const char* rtf = "public.rtf";
}  // namespace PasteboardType

class Pasteboard {
public:
    static Pasteboard& general();
    static Pasteboard& withName(const std::string& name);

    const std::string& name() const { return name_; }
    int changeCount() const { return changeCount_; }
    // Empties the pasteboard; answers the new change count.
    int clearContents();
    // Adds (or replaces) one type's data.
    bool setString(const std::string& value, const std::string& type = PasteboardType::string);
    bool setData(const std::string& bytes, const std::string& type);
    std::optional<std::string> string(const std::string& type = PasteboardType::string) const;
    std::optional<std::string> data(const std::string& type) const;
    // Types in the order they were written.
    std::vector<std::string> types() const;
    // File URLs: one "file://" URL per line under the file-URL type.
    bool setFileURLs(const std::vector<std::string>& absolutePaths);
    // The paths of the file URLs it holds, in order; empty when it holds none (other URLs are skipped).
    std::vector<std::string> fileURLPaths() const;
    // The picture it holds (PNG, JPEG, GIF or TIFF, first found in that order), decoded and encoded as PNG;
    // none when there is none or it does not decode.
    std::optional<std::string> imagePNG() const;
    // The first of `types` present.
    std::optional<std::string> availableType(const std::vector<std::string>& types) const;

    explicit Pasteboard(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
    int changeCount_ = 0;
    std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace vorn
