/*
 * Builds the label of a viewer for log lines and shortens text without splitting a UTF-8
 * character.
 */
#include "quon-zire/holder/Viewer.h"

#include "quon-zera/Utf8.h"

namespace quon {

std::string describe_viewer(const Viewer& viewer) {
    std::string label = "viewer " + std::to_string(viewer.number);
    if (viewer.actor) return label + " (" + *viewer.actor + ", " + std::string(role_word(viewer.role)) + ")";
    if (viewer.role == ViewerRole::legacy) return label;
    return label + " (" + std::string(role_word(viewer.role)) + ")";
}

std::string cut_characters(const std::string& text, std::size_t count) {
    std::size_t pos = 0;
    // Steps by whole code points, so three two-byte characters cut to two leave four bytes.
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) pos += utf8_step(text, pos).length;
    return text.substr(0, pos);
}

}  // namespace quon
