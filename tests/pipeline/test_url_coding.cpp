#include "core/format_string.h"
#include "core/url_coding.h"

#include <gtest/gtest.h>

namespace
{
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

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUrlComponentTest,
    testing::Values(DecodeCase{"", ""}, DecodeCase{"Yield-17", "Yield-17"}, DecodeCase{"Env+1", "Env 1"},
                    DecodeCase{"a+b%2Fc", "a b/c"}, DecodeCase{"%2f%3D%3d", "/=="},
                    DecodeCase{"100%25", "100%"}, DecodeCase{"K%F6ln", "K\xF6ln"},
                    DecodeCase{"%25%32%35", "%25"},
                    // Invalid escapes stay as they stand; the characters after them decode.
                    DecodeCase{"%zz+x", "%zz x"}, DecodeCase{"%4", "%4"}, DecodeCase{"a%", "a%"},
                    DecodeCase{"%%41", "%A"}, DecodeCase{"%g1%41", "%g1A"},
                    // A NUL would cut the name short wherever it is used as a C string.
                    DecodeCase{"a%00b", "a%00b"}));

TEST(DecodeUrlComponent, EveryUpperCaseEscapeButNulGivesItsByte)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        const std::string escape = FormatString("%%%02X", static_cast<unsigned>(byte));
        const std::string expected = byte == 0 ? escape : std::string(1, static_cast<char>(byte));
        EXPECT_EQ(DecodeUrlComponent(escape), expected) << escape;
    }
}
} // namespace
