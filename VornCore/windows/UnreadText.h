#pragma once
// The flash that announces new unread conversations: an envelope, the first three names in upper
// case joined by " · ", and "+<n>" for the rest.
#include <string>
#include <vector>

namespace vorn::UnreadText {

std::string flash(const std::vector<std::string>& names);

}  // namespace vorn::UnreadText
