/*
 * Checks the strict parsing of a four-part version text and the reading of that text from a file
 * beside a program. The table drives the parser directly, and the file tests then go through a
 * scratch folder, where the path is the program's own with ".version" added. A refusal gives an
 * empty optional and an error text, which names the file when one was being read.
 */
#include "platform/version_file.h"
#include "tests/platform/scratch_environment.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{

using platform::ExecutableVersion;

struct VersionCase
{
    std::string text;
    std::optional<ExecutableVersion> version;
};

// GoogleTest finds this by argument lookup; PrintToString escapes line ends and the zero byte, so
// failing cases stay readable.
void PrintTo(const VersionCase& testCase, std::ostream* out)
{
    *out << testing::PrintToString(testCase.text);
}

class VersionTextTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionTextTest, ParsesStrictly)
{
    std::string error;
    const std::optional<ExecutableVersion> version = platform::ParseVersionText(GetParam().text, error);
    EXPECT_EQ(version, GetParam().version) << "'" << GetParam().text << "'";
    // The error text is checked for refused cases alone; nothing is required of it after a
    // success.
    if (!GetParam().version)
    {
        EXPECT_NE(error.find("Invalid version"), std::string::npos) << error;
    }
}

const std::optional<ExecutableVersion> kInvalid;

// One final "\n" or "\r\n" is allowed, but not a second line feed or a lone "\r". Parts run from 0
// to 65535 and may have leading zeros, so "007" reads as 7. The explicit length 8 keeps the zero
// byte inside the last text, which would otherwise end at "1.7".
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionTextTest,
    testing::Values(VersionCase{"1.7.0.0", ExecutableVersion{1, 7, 0, 0}},
                    VersionCase{"1.7.0.0\n", ExecutableVersion{1, 7, 0, 0}},
                    VersionCase{"19.2.31.4\r\n", ExecutableVersion{19, 2, 31, 4}},
                    VersionCase{"65535.0.007.65535", ExecutableVersion{65535, 0, 7, 65535}},
                    VersionCase{"", kInvalid}, VersionCase{"\n", kInvalid}, VersionCase{"1.7.0", kInvalid},
                    VersionCase{"1.7.0.0.0", kInvalid}, VersionCase{"1..0.0", kInvalid},
                    VersionCase{"1.7.0.", kInvalid}, VersionCase{" 1.7.0.0", kInvalid},
                    VersionCase{"1.7.0.0 ", kInvalid}, VersionCase{"+1.7.0.0", kInvalid},
                    VersionCase{"1.-7.0.0", kInvalid}, VersionCase{"65536.0.0.0", kInvalid},
                    VersionCase{"100000.0.0.0", kInvalid}, VersionCase{"1.7.0.0\n\n", kInvalid},
                    VersionCase{"1.7.0.0\r", kInvalid}, VersionCase{"1,7,0,0", kInvalid},
                    VersionCase{"1.7.0.x", kInvalid}, VersionCase{std::string("1.7\0.0.0", 8), kInvalid}));

TEST(VersionFile, ReadsTheFileBesideTheExecutable)
{
    test_support::ScratchFolder scratch;
    const std::string program = scratch / "QUARNSERVER";
    EXPECT_EQ(platform::VersionFilePath(program), program + ".version");
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is read.
    std::ofstream(program + ".version") << "1.7.0.0\n";
    std::string error;
    EXPECT_EQ(platform::ReadExecutableVersion(program, error), (ExecutableVersion{1, 7, 0, 0}));
}

TEST(VersionFile, FailuresNameTheFile)
{
    test_support::ScratchFolder scratch;
    const std::string missing = scratch / "missing";
    const std::string bad = scratch / "bad";
    const std::string big = scratch / "big";
    std::ofstream(bad + ".version") << "1.7\n";
    // The first line alone would be valid; the 100 line feeds after it must cause the refusal.
    std::ofstream(big + ".version") << "1.7.0.0\n" << std::string(100, '\n');

    for (const std::string& program : {missing, bad, big})
    {
        std::string error;
        EXPECT_FALSE(platform::ReadExecutableVersion(program, error));
        EXPECT_NE(error.find(program + ".version"), std::string::npos) << error;
    }
}

} // namespace
