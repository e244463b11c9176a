#pragma once
// Pasteboards: named stores of typed data (strings and bytes by uniform type identifier) with a
// change count that every clearing raises. On a real display the general pasteboard and the selection
// pasteboard are shared with other programs through a PasteboardServer.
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

class Pasteboard;

// What keeps the shared pasteboards in step with other programs (the X selections). Main thread.
class PasteboardServer {
public:
    virtual ~PasteboardServer() = default;
    // This program cleared `board` or wrote to it: other programs now get it from this one.
    virtual void wrote(Pasteboard& board) = 0;
    // `board` is about to be read: what another program offers there is brought in first.
    virtual void willRead(Pasteboard& board) = 0;
};

class Pasteboard {
public:
    static Pasteboard& general();
    // The text selected last in a text view (what X offers as the PRIMARY selection).
    static Pasteboard& selection();
    static Pasteboard& withName(const std::string& name);
    // The server of the shared pasteboards (general and selection); nullptr: they are this program's own.
    static void setServer(PasteboardServer* server);
    static PasteboardServer* server();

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

    // For the server: another program took the pasteboard (a new change, emptied), and what it
    // offers, brought in without counting as this program's write.
    int clearFromOutside();
    void setDataFromOutside(const std::string& bytes, const std::string& type);

    explicit Pasteboard(std::string name) : name_(std::move(name)) {}

private:
    bool shared() const;
    void wrote();
    void willRead() const;

    std::string name_;
    int changeCount_ = 0;
    std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace vorn
