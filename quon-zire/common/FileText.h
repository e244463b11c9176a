#pragma once
// Whole small files read with plain system calls. The holder reads /proc entries and logs this way
// rather than through file streams, whose locale and stream machinery would be linked into every
// holder and leave its relocated data pages private to each of them.
#include <string>

namespace quon {

// The whole content of the file at `path`; empty when it cannot be opened or read.
std::string read_file_text(const std::string& path);

}  // namespace quon
