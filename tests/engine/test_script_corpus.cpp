// Formatting a formatted script again must change nothing. The corpus folder holds engine
// scripts as templates produce them; every file in it is checked at the widths the program uses
// and at narrow widths that force breaks everywhere.

#include "engine/script_formatter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{

const std::filesystem::path kCorpusFolder =
    std::filesystem::path(MIRELTA_FIXTURES_DIR) / "engine" / "formatter_corpus";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpusFolder))
    {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Format(const std::string& script, int width)
{
    return FormatScript(script, width, "    ");
}

TEST(FormatterCorpus, FormattingTwiceChangesNothing)
{
    const std::vector<std::filesystem::path> files = CorpusFiles();
    ASSERT_GE(files.size(), 3u);
    // Statements that do not parse report themselves on the standard output; keep it quiet.
    ::testing::internal::CaptureStdout();
    for (const std::filesystem::path& file : files)
    {
        const std::string script = ReadFile(file);
        ASSERT_FALSE(script.empty()) << file;
        const std::string unwrapped = Format(script, 1000000);
        for (int width : {400, 500, 120, 60, 30, 12})
        {
            const std::string once = Format(script, width);
            EXPECT_EQ(Format(once, width), once) << file.filename() << " at width " << width;
            // Undoing the breaks gives back the statements as they were before wrapping.
            EXPECT_EQ(Format(once, 1000000), unwrapped) << file.filename() << " at width " << width;
        }
    }
    ::testing::internal::GetCapturedStdout();
}

TEST(FormatterCorpus, LongStatementsAreWrappedAtTheProgramsWidth)
{
    const std::string once = Format(ReadFile(kCorpusFolder / "gxe_lists.script"), 400);
    std::istringstream lines(once);
    std::string line;
    int continued = 0;
    while (std::getline(lines, line))
    {
        EXPECT_LE(line.size(), 402u) << line;
        if (!line.empty() && line.back() == '\\')
            ++continued;
    }
    EXPECT_GT(continued, 20);
}

} // namespace
