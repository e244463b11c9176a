#pragma once
// A file the application appends lines to (its log and side logs): opened for appending, created with
// the owner's permissions only, never through a symbolic link, and written whole or not at all.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vorn {

class AppendFile {
public:
    enum class Create { ifMissing, never };

    static std::optional<AppendFile> at(const std::string& path, Create create, mode_t mode = 0600);

    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // False when not every byte could be written.
    bool write(std::string_view bytes);

private:
    explicit AppendFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace vorn
