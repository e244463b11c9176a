// Secret sniffing: token shapes and their near misses, random-looking tokens, chat-word excuses.
// Every token here is made up.
#include "VornCore/text/SecretSniff.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace vorn::SecretSniff;

namespace {
struct Case {
    std::string_view text;
    bool secret;
};
}  // namespace

TEST(SecretSniff, TokenShapesAndNearMisses) {
    // The misses are chosen so that nothing else (random-looking, another shape) catches them.
    const Case cases[] = {
        {"sk-abcd1234efgh5678", true},  // 16 after the prefix
        {"sk-abcd1234efgh567", false},  // 15
        {"mask-abcd1234efgh5678", false},  // no word boundary before the prefix
        {"ghp_abcd1234efgh5678ijkl", true},
        {"gho_abcd1234efgh5678ijkl", true},
        {"ghr_abcd1234efgh5678ijkl", true},
        {"ghp_abcd1234efgh5678ijk", false},  // 19
        {"gha_abcd1234efgh5678ijkl", false},  // not a token kind
        {"github_pat_abcd1234_efgh5678ijkl", true},
        {"github_pat_abcd1234", false},
        {"glpat-abcd1234efgh5678", true},
        {"glpat-abcd1234efgh567", false},
        {"xoxb-1234-abcd56", true},
        {"xoxq-1234-abcd56", false},
        {"xoxp-1234-abc", false},
        {"AKIAABCD1234EFGH5678", true},
        {"key ASIAABCD1234EFGH5678 here", true},
        {"AKIAABCD1234EFGH567", false},    // 15 after the prefix
        {"AKIAABCD1234EFGH56789", false},  // 17: no boundary after 16
        {"AIzaabcd1234efgh5678ijkl", true},
        {"AIzaabcd1234efgh5678ijk", false},
        // A web token needs both periods but no signature.
        {"see eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0. here", true},
        {"see eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl here", true},
        {"see eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0 here", false},
        {"see eyJhbGci.eyJzdWIiOiIx. here", false},  // header of 5 after the prefix
        {"see x-eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0. here", true},  // a hyphen is a boundary
        {"see xeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0. here", false},
        {"see éeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0. here", false},  // a letter of any script
        {"see eyJ-eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIx.", true},
        {"see eyJhbGciOiJIUzI1NiJ9.eyJzdWI.", false},  // payload of 7
        {"-----BEGIN RSA PRIVATE KEY-----", true},
        {"-----BEGIN PRIVATE KEY-----", true},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk", true},
        {"-----BEGIN PUBLIC KEY-----", false},
        {"header Bearer abcd.efgh_1234", true},
        {"header Bearer\tabcd~efgh+12/3", true},
        {"header bearer abcd.efgh_1234", false},  // the scheme word is case-sensitive
        {"header Bearer abcd.efg123", false},  // 11 after the blank
        {"API_KEY=abc", true},
        {"export GITHUB_TOKEN=abc", true},
        {"  password: hunter two", true},
        {"'db-passwd' = x", true},
        {"\"Private-Key\":1", true},
        {"access_key=1", true},
        {"Credentials = 1", true},
        {"apikey=1", true},
        {"api__key=1", false},  // two separators: no fragment
        {"note: password=abc", false},  // only at the very start
        {"my api key is x", false},
        {"the token is here", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksSecret(c.text), c.secret) << c.text;
}

TEST(SecretSniff, RandomLooking) {
    const Case cases[] = {
        {"aB3dE5gH7jK9mN1", false},  // 15 characters
        {"aB3dE5gH7jK9mN1p", true},  // 16
        {"123e4567-e89b-12d3-a456-426614174000", false},
        {"123E4567-E89B-12D3-A456-426614174000", false},
        {"123E4567-e89b-12D3-A456-42661417400G", true},  // not a UUID any more
        {"Xy12passwordZ9Q4", false},  // a five-letter lower-case run
        {"Xy12passWordZ9Q4", true},
        {"abc-123-def-456-ghi-789", false},  // hyphens are no symbol: two classes
        {"abc-123-Def-456-ghi-789", true},
        {"ab_12.cd_34.ef_56", false},
        {"AB12CD34EF56GH78", false},  // upper and digits only
        {"aB1dEfGhIjKlMnOp", false},  // one number
        {"1234567890123aB!", false},  // two letters
        {"aB3dE5gH 7jK9mN1p", false},  // a space
        {"aB3dE5gH/7jK9mN1p", false},  // a slash
        {"aB3dé5gH7jK9mN1p", true},   // accented letters count as letters and lower case
        {"٣٤٥abcdEFGHijklM", true},   // Arabic-Indic digits are numbers
    };
    for (const auto& c : cases) EXPECT_EQ(randomLooking(c.text), c.secret) << c.text;
}

TEST(SecretSniff, PasteTestTrimsBlanksButNotLineEnds) {
    EXPECT_FALSE(looksSecret(""));
    EXPECT_FALSE(looksSecret(" \t\u00A0"));
    EXPECT_FALSE(chatLooksSecret(""));
    EXPECT_FALSE(chatLooksSecret(" \n\t "));
    // 15 characters: not random-looking; a trailing line end makes 16 and counts as a symbol.
    EXPECT_FALSE(looksSecret("a1b2c3d4e5f6g7h"));
    EXPECT_TRUE(looksSecret("a1b2c3d4e5f6g7h\n"));
    // Blanks, the no-break space among them, are trimmed.
    EXPECT_FALSE(looksSecret("\u00A0a1b2c3d4e5f6g7h\t "));
    EXPECT_TRUE(looksSecret("\u2003aB3dE5gH7jK9mN1p "));
}

TEST(SecretSniff, ChatWords) {
    const Case cases[] = {
        {"please use Xk93Lm20Qp47Zt81Wv56 for the login", true},
        {"See you at 5pm tomorrow, ok?", false},
        {"the build-42-final is out", true},  // a slug with a number
        {"release-notes-final", false},  // no number
        {"meet 2024-05-01T10:00 sharp", true},  // the T is not excused
        {"meet 2024-05-01 10:30pm", false},
        {"2024/05/01-10:30PM", false},
        {"see report-2024.pdf", false},
        {"see report-2024!.pdf", true},
        {"(report_v2-final.docx),", false},
        {"open https://example.com/a1B2c3D4e5", false},
        {"open WWW.Example.com/a1B2c3D4e5", false},
        {"mail john.smith42@example.com", false},
        {"ping @john_smith42 now", true},  // a handle is not an e-mail address
        {"in /usr/lib/x86_64-linux", false},
        {"in ~/src/build-2024-x", false},
        {"in ./out/build-2024-x", false},
        {"call +1-555-123-4567", false},
        {"call (555).123.4567", false},
        {"pay $1,250,000.00 now", false},
        {"pay €12,500k now", false},
        {"\"abc-1234-xyz\"", true},  // quotes are trimmed before the test
        {"short-1a", false},
        {"ÉCOLE-2024-été", true},
    };
    for (const auto& c : cases) EXPECT_EQ(chatLooksSecret(c.text), c.secret) << c.text;
    // The word test alone, after trimming.
    EXPECT_FALSE(chatWordLooksSecret("\"\"()[]{}<>,.;:"));
    EXPECT_TRUE(chatWordLooksSecret("[[abc-1234-xyz]]"));
    EXPECT_FALSE(chatWordLooksSecret("[[abc-1234]]"));  // nine characters left
}

TEST(SecretSniff, LongTextsEndWithoutBacktracking) {
    // Runs that almost make a shape, repeated, must not make the searches quadratic. Without
    // possessive runs and the one-pass token scan these took minutes or ran out of time.
    std::string jwtish;
    for (int i = 0; i < 100000; ++i) jwtish += "eyJ-";
    EXPECT_FALSE(chatLooksSecret(jwtish + " x"));
    std::string name = "export ";
    for (int i = 0; i < 100000; ++i) name += "tokenx";
    EXPECT_FALSE(looksSecret(name + " x"));
    EXPECT_TRUE(looksSecret(name + "=x"));
}
