#pragma once
// The attachments staged for the next reply: each a whole copy in the outbox folder (100 MiB at most),
// kept in strip order with the name of the file it copies, handed to a send and put back when the
// send fails. Copies older than a day are pruned when a tile starts.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class Pasteboard;

class MessagesOutbox {
public:
    static std::string path();
    static void prune(double now);
    // The picture and video files a pasteboard holds, in its order.
    static std::vector<std::string> attachableURLs(const Pasteboard& pasteboard);
    // Marked concealed by a password manager, or its text looks like a password or key.
    static bool looksSecret(const Pasteboard& pasteboard);

    // Copies `file` in; the note to show when it is over the limit (a failed copy is only logged).
    std::optional<std::string> stageFile(const std::string& file);
    // A picture without a file (a screenshot, a picture dragged out of a page) as a PNG of its own.
    void stagePNG(const std::string& png);
    // Removes the copy at `index`, from the folder too; false when there is none.
    bool unstage(std::size_t index);

    const std::vector<std::string>& staged() const { return staged_; }
    bool empty() const { return staged_.empty(); }
    // The copies for a send: the strip is empty after.
    std::vector<std::string> take() { return std::exchange(staged_, {}); }
    // A failed send's copies back at the strip's front.
    void putBack(const std::vector<std::string>& copies);
    // The name the provider is told for a copy: its own file's, not the copy's.
    std::string nameOf(const std::string& copy) const;
    // Sent copies need their names no more.
    void sent(const std::vector<std::string>& copies);

private:
    std::vector<std::string> staged_;
    std::map<std::string, std::string> names_;
};

}  // namespace vorn
