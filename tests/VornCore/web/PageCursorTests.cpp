// A page's CSS cursor keywords in the kit's cursor names: the shapes the kit has, in any case, and
// the arrow for the rest.
#include <gtest/gtest.h>

#include "VornCore/web/PageCursor.h"

namespace vorn {
namespace {

TEST(PageCursor, KeywordsToKitCursors) {
    const std::pair<const char*, const char*> cases[] = {
        {"pointer", "pointingHand"}, {"text", "iBeam"},          {"vertical-text", "iBeam"},
        {"crosshair", "crosshair"},  {"grab", "openHand"},       {"grabbing", "closedHand"},
        {"col-resize", "resizeLeftRight"}, {"ew-resize", "resizeLeftRight"}, {"row-resize", "resizeUpDown"},
        {"ns-resize", "resizeUpDown"}, {"not-allowed", "operationNotAllowed"}, {"POINTER", "pointingHand"},
        {"auto", "arrow"},           {"default", "arrow"},       {"none", "arrow"},
        {"wait", "arrow"},           {"", "arrow"},              {"url(x.png), pointer", "arrow"},
    };
    for (const auto& [css, name] : cases) EXPECT_EQ(PageCursor::named(css), name) << css;
}

}  // namespace
}  // namespace vorn
