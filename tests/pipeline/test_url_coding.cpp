/*
 * Runs the URL coding functions over tables of input and expected text, then over byte values in a
 * loop. The decoder is tested first by itself, the two encoders follow with their own tables, and
 * the last test feeds an encoder's output back to the decoder. The encoders differ in the blank:
 * "+" in a component, "%20" in a path segment.
 */
#include "core/format_string.h"
#include "core/url_coding.h"
#include "tests/case_names.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace
{
using case_names::operator<<;

struct DecodeCase
{
    const char* encoded;
    std::string decoded;
};

class DecodeUrlComponentTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeUrlComponentTest, Decodes)
{
    EXPECT_EQ(DecodeUrlComponent(GetParam().encoded), GetParam().decoded);
}

// Decoding is a single pass: "%25%32%35" gives "%25" and is not decoded again to "%". In "%%41"
// the first "%" has no two hex digits after it and stays, then "%41" gives "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUrlComponentTest,
    testing::Values(DecodeCase{"", ""}, DecodeCase{"Yield-17", "Yield-17"}, DecodeCase{"Env+1", "Env 1"},
                    DecodeCase{"a+b%2Fc", "a b/c"}, DecodeCase{"%2f%3D%3d", "/=="},
                    DecodeCase{"100%25", "100%"}, DecodeCase{"K%F6ln", "K\xF6ln"},
                    DecodeCase{"%25%32%35", "%25"},
                    // Invalid escapes stay as they stand; the characters after them decode.
                    DecodeCase{"%zz+x", "%zz x"}, DecodeCase{"%%41", "%A"}, DecodeCase{"%g1%41", "%g1A"},
                    // A "%" too near the end to start an escape is dropped.
                    DecodeCase{"%4", "4"}, DecodeCase{"a%", "a"}, DecodeCase{"a+b%2Fc%4", "a b/c4"},
                    // A NUL would cut the name short wherever it is used as a C string.
                    DecodeCase{"a%00b", "a%00b"}));

TEST(DecodeUrlComponent, EveryUpperCaseEscapeButNulGivesItsByte)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        // "%%" prints one percent sign and "%02X" two upper-case digits, so 10 becomes "%0A".
        const std::string escape = FormatString("%%%02X", static_cast<unsigned>(byte));
        const std::string expected = byte == 0 ? escape : std::string(1, static_cast<char>(byte));
        EXPECT_EQ(DecodeUrlComponent(escape), expected) << escape;
    }
}

TEST(EncodeUrlComponent, KeepsUnreservedCharactersAndEscapesEverythingElse)
{
    // A literal "+" has to become "%2b", because a bare one reads back as a blank.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Trial-7_a.b~", "Trial-7_a.b~"},
        {"a b/c", "a+b%2fc"},
        {"a b&c=d", "a+b%26c%3dd"},
        {"1+1%", "1%2b1%25"},
        {"/x?y#z", "%2fx%3fy%23z"},
        {"K\xC3\xB6ln", "K%c3%b6ln"},
        {"\x7F\x01", "%7f%01"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(EncodeUrlComponent(text), encoded) << text;
}

TEST(EncodeUrlPathSegment, KeepsAFolderNameOnePathSegment)
{
    const std::pair<std::string, std::string> cases[] = {
        {"X_Y_", "X_Y_"},         {"Site #1", "Site%20%231"},       {"a+b", "a%2bb"},
        {"50% ?", "50%25%20%3f"}, {"North - T1", "North%20-%20T1"}, {"K\xC3\xB6ln", "K%c3%b6ln"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(EncodeUrlPathSegment(text), encoded) << text;
}

TEST(EncodeUrlComponent, EveryByteButNulDecodesBack)
{
    std::string allBytes;
    // Starts at 1 because "%00" stays an escape when decoded and would not come back as its byte.
    for (int byte = 1; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    const std::string encoded = EncodeUrlComponent(allBytes);
    // The only "+" is the blank's.
    EXPECT_EQ(encoded.find_first_of(" &=/?#"), std::string::npos);
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '+'), 1);
    EXPECT_EQ(DecodeUrlComponent(encoded), allBytes);
}
} // namespace
