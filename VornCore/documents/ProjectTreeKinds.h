#pragma once
// The kinds of new file the files drawer (and `files new`) creates, and the free names they get.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ProjectTree {

struct Kind {
    std::string_view kind;
    std::string_view label;
    std::string_view ext;
    std::string_view body;
};

// md, txt, swift, json, sh, in menu order.
const std::vector<Kind>& kinds();
// The row of `kind`, the "txt" row for an unknown one.
const Kind& kindRow(std::string_view kind);
// "untitled.<ext>", else "untitled 2.<ext>", "untitled 3.<ext>"…; no suffix for an empty ext.
std::string untitled(std::string_view ext, const std::set<std::string>& existing);
// A given name as it is when free, else "<stem> 2.<ext>", "<stem> 3.<ext>"…
std::string freeName(const std::string& given, const std::set<std::string>& existing);

}  // namespace vorn::ProjectTree
