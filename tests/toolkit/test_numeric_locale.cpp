// Qt sets the C library's locale from the environment when the application starts. The numeric
// category must come back to "C" so numbers never take a decimal comma. This runs under a
// German locale, built into a private folder when the system has none installed.

#include "toolkit/application.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{

// Makes de_DE.UTF-8 available through LOCPATH; empty when localedef or its sources are missing.
std::string BuildGermanLocale(const std::string& folder)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr)
        return "installed";
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return std::string();
    ::setenv("LOCPATH", folder.c_str(), 1);
    return "built";
}

} // namespace

TEST(NumericLocale, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    std::string folder = (std::filesystem::temp_directory_path() / "mirelta-locale-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string how = BuildGermanLocale(folder);
    if (how.empty())
    {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no German locale can be had on this machine";
    }
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The proof that the locale really applies: before Qt starts, C says 1,5.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << how;
    char before[32];
    std::snprintf(before, sizeof before, "%.1f", 1.5);
    ASSERT_STREQ(before, "1,5");
    std::setlocale(LC_ALL, "C");

    int argc = 1;
    char name[] = "test_numeric_locale";
    char* argv[] = {name, nullptr};
    {
        toolkit::Application application(argc, argv, "Mirelta");
        char after[32];
        std::snprintf(after, sizeof after, "%.1f", 1.5);
        EXPECT_STREQ(after, "1.5");
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        // Only the numeric category is reset: the rest stays the user's.
        EXPECT_STREQ(std::localeconv()->mon_decimal_point, ",");
    }
    std::filesystem::remove_all(folder);
}
