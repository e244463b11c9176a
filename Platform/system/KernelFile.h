#pragma once
// One file of the kernel's (/proc, /sys) read again and again: kept open and read from its start
// each time, since the kernel makes such a file's text afresh on every read from its start. A
// reader that samples it every second then pays one pread instead of an open, fstat and close. A
// file on any other file system (a fixture tree in tests, a file replaced by a rename) is opened
// afresh for each read, so it is never read stale. Opened without blocking and without becoming the
// controlling terminal; a FIFO or a device is refused.
#include <cstddef>
#include <string>

namespace vorn {

class KernelFile {
public:
    explicit KernelFile(std::string path);
    KernelFile(KernelFile&& other) noexcept;
    KernelFile& operator=(KernelFile&& other) noexcept;
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;
    ~KernelFile();

    // The file's whole text (at most `cap` bytes) into `into`, whose storage is reused from read to
    // read; false, with `into` empty, when it cannot be read. A kept file whose read fails (a
    // process that ended, a /sys node that went) is opened again by its path once.
    bool read(std::string& into, size_t cap = size_t(1) << 20);
    // Whether the file is held open between reads (it lives on /proc or /sys).
    bool kept() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    // Opens the path: -1 when it cannot be opened or is no regular file; `keep` says whether the
    // kernel makes its text.
    int open(bool& keep) const;
    static bool readFrom(int fd, std::string& into, size_t cap);
    void close();

    std::string path_;
    int fd_ = -1;
};

}  // namespace vorn
