#include "Platform/system/LargeCodePages.h"

#include <link.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace vorn::LargeCodePages {

namespace {

constexpr uintptr_t kLarge = uintptr_t(2) << 20;

struct CodeRange {
    uintptr_t start = 0, end = 0;
};

// The executable's own code segment (the first object dl_iterate_phdr names is the executable).
CodeRange executableCode() {
    CodeRange found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
                auto* range = static_cast<CodeRange*>(out);
                range->start = info->dlpi_addr + segment.p_vaddr;
                range->end = range->start + segment.p_memsz;
                break;
            }
            return 1;
        },
        &found);
    return found;
}

}  // namespace

std::string adopt() {
    const CodeRange code = executableCode();
    // Only whole 2 MB pages inside the segment can be held so; the ends stay on small pages.
    const uintptr_t from = (code.start + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = code.end & ~(kLarge - 1);
    const double total = double(code.end - code.start) / double(1 << 20);
    if (to <= from) return fmt::format("code pages: {:.1f} MB of code holds no whole 2 MB page", total);
    void* at = reinterpret_cast<void*>(from);
    const size_t length = to - from;
    if (::madvise(at, length, MADV_HUGEPAGE) != 0)
        return fmt::format("code pages: left on small pages ({})", std::strerror(errno));
    // Collapsed now where the kernel can (large pages for read-only files); otherwise the kernel reads
    // the program file into 2 MB pages of its cache when it reads it for a marked range, and maps those
    // whole.
    const bool collapsed = ::madvise(at, length, MADV_COLLAPSE) == 0;
    return fmt::format("code pages: {:.0f} of {:.1f} MB marked for 2 MB pages{}", double(length) / double(1 << 20), total,
                       collapsed ? ", collapsed" : "");
}

}  // namespace vorn::LargeCodePages
