// Dictation into the prompt field and the flashes of a capture's trouble.
#include <gtest/gtest.h>

#include "VornCore/agenttile/VoiceHail.h"

namespace vorn {
namespace {

// The old text is trimmed at both ends and joined to the words by one space, while line breaks
// inside it stay. A field of white space alone counts as empty, so no space leads the words.
TEST(VoiceGhostClipRules, FieldAfterDictationAndTroubleFlashes) {
    const struct {
        const char* field;
        const char* words;
        const char* want;
    } fields[] = {
        {"", "run the tests", "run the tests"},
        {"  \n\t", "run the tests", "run the tests"},
        {"  please \n", "run the tests", "please run the tests"},
        {"line one\nline two", "and three", "line one\nline two and three"},
    };
    for (const auto& c : fields) EXPECT_EQ(VoiceHail::fieldAfter(c.field, c.words), c.want) << c.field;

    // A blocked microphone has its own wording; the other code is put in capitals after a general
    // text.
    EXPECT_EQ(VoiceHail::troubleFlash("mic_blocked"), "MIC BLOCKED FOR VORN \u00B7 OPENING SETTINGS");
    EXPECT_EQ(VoiceHail::troubleFlash("failed(3)"), "VOICE FAILED \u00B7 FAILED(3)");
    // A press counts as a click below 0.35, and the limit itself is already too long.
    EXPECT_TRUE(VoiceHail::isClick(0.34));
    EXPECT_FALSE(VoiceHail::isClick(0.35));
    EXPECT_EQ(VoiceHail::vocabulary().front(), "Vorn");
    EXPECT_EQ(VoiceHail::vocabulary().size(), 12u);
}

}  // namespace
}  // namespace vorn
