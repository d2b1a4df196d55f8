// The check of the traits that the R import found without values: which lines of the file name a
// trait, what the user is told, and which file is read.

#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "runs/missing_trait_check.h"
#include "tests/engine/engine_test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

const char* const kWarning = "The following data structures containing missing values for all observations:\n"
                             "Yield,Height\n\nThe data structures will be removed from the project.";

class MissingTraitCheckTest : public testing::Test
{
protected:
    CProject& ProjectWithFile(const std::string& projectFile)
    {
        CProject& project = *CreateCurrentProject(CProject::eSEA);
        project.SetProjectFile(projectFile);
        project.SetOutputFolder(m_environment.scratch() / "out");
        return project;
    }
    std::string Scratch(const std::string& name) const { return m_environment.scratch() / name; }
    engine_test::CRecordingShell& Shell() { return m_environment.shell(); }

    engine_test::EngineLinkEnvironment m_environment;
};

TEST_F(MissingTraitCheckTest, TheLinesThatNameATraitAreRemovedAndNamed)
{
    struct Case
    {
        const char* label;
        std::string content;
        Strings removed;
    };
    const std::string longName(250, 'L');
    const std::vector<Case> cases = {
        {"a name with more after it, and one alone", "\"Yield\" more\n\"Height\"\n", {"Yield", "Height"}},
        {"lines ending in CR LF", "\"Yield\"\r\n\"Height\"\r\n", {"Yield", "Height"}},
        {"the last line without its end", "\"Yield\"\n\"Height\"", {"Yield", "Height"}},
        {"a line without quotes", "Yield\n", {}},
        {"a line without quotes before one with them", "Stand 3\n\"Height\"\n", {"Height"}},
        {"a quote that nothing closes", "\"Yield\n", {}},
        {"a quote that is not the first character", " \"Yield\"\n", {}},
        {"an empty name", "\"\"\n\"Yield\"\n", {"Yield"}},
        {"an empty file", "", {}},
        // The line is read in pieces of 198 characters: the first has no closing quote, the
        // second does not begin with one, so the long line names nothing.
        {"a name longer than a piece", "\"" + longName + "\"\n\"Yield\"\n", {"Yield"}},
        // The closing quote is the 198th character: the piece holds the whole name.
        {"a name that just fits a piece", "\"" + std::string(196, 'F') + "\"\n", {std::string(196, 'F')}},
    };
    for (const Case& c : cases)
    {
        Shell().missingTraits.clear();
        Shell().messages.clear();
        CProject& project = ProjectWithFile(Scratch("trial.mirp"));
        engine_test::WriteFile(Scratch("trial.txt"), c.content);
        CheckMissingTraits(&project);
        if (c.removed.empty())
        {
            EXPECT_TRUE(Shell().missingTraits.empty()) << c.label;
            EXPECT_TRUE(Shell().messages.empty()) << c.label;
        }
        else
        {
            EXPECT_EQ(Shell().missingTraits, std::vector<Strings>{c.removed}) << c.label;
            ASSERT_EQ(Shell().messages.size(), 1u) << c.label;
            EXPECT_EQ(Shell().messages[0].kind, 1) << c.label;
        }
        // The file stays for the next import to rewrite.
        EXPECT_EQ(engine_test::ReadFile(Scratch("trial.txt")), c.content) << c.label;
    }
}

TEST_F(MissingTraitCheckTest, TheWarningNamesTheTraitsUnlessTvxStartedTheProgram)
{
    engine_test::WriteFile(Scratch("trial.txt"), "\"Yield\" more\n\"Height\"\n");
    CheckMissingTraits(&ProjectWithFile(Scratch("trial.mirp")));
    ASSERT_EQ(Shell().messages.size(), 1u);
    EXPECT_EQ(Shell().messages[0].text, kWarning);
    EXPECT_EQ(Shell().messages[0].kind, 1);

    // From TVX the traits go all the same, silently.
    Shell().missingTraits.clear();
    Shell().messages.clear();
    Shell().startedFromTvx = true;
    CheckMissingTraits(&ProjectWithFile(Scratch("trial.mirp")));
    EXPECT_EQ(Shell().missingTraits, (std::vector<Strings>{{"Yield", "Height"}}));
    EXPECT_TRUE(Shell().messages.empty());
}

TEST_F(MissingTraitCheckTest, TheFileIsTheOneTheImportWasTold)
{
    const std::string content = "\"Yield\"\n";
    std::filesystem::create_directory(Scratch("out"));
    struct Case
    {
        const char* label;
        std::string projectFile;
        std::string read;
    };
    const std::vector<Case> cases = {
        {"beside the project file", Scratch("trial.mirp"), Scratch("trial.txt")},
        {"a project file that ends in .txt", Scratch("notes.txt"), Scratch("notes_missing.txt")},
        {"no project file: in the output folder", "", Scratch("out/missingtraits.txt")},
    };
    for (const Case& c : cases)
    {
        Shell().missingTraits.clear();
        CProject& project = ProjectWithFile(c.projectFile);
        EXPECT_EQ(MissingTraitFile(project), c.projectFile.empty() ? "" : c.read) << c.label;
        CheckMissingTraits(&project);
        EXPECT_TRUE(Shell().missingTraits.empty()) << c.label << ": read before it was written";
        engine_test::WriteFile(c.read, content);
        CheckMissingTraits(&project);
        EXPECT_EQ(Shell().missingTraits, (std::vector<Strings>{{"Yield"}})) << c.label;
        std::filesystem::remove(c.read);
    }

    // The project file itself is never read as the list, even when it ends in .txt.
    Shell().missingTraits.clear();
    engine_test::WriteFile(Scratch("notes.txt"), content);
    CheckMissingTraits(&ProjectWithFile(Scratch("notes.txt")));
    EXPECT_TRUE(Shell().missingTraits.empty());
}

TEST_F(MissingTraitCheckTest, WhatIsNotAReadableFileNamesNoTrait)
{
    // Without a project file or an output folder there is nowhere to look.
    CProject& bare = *CreateCurrentProject(CProject::eSEA);
    CheckMissingTraits(&bare);
    CheckMissingTraits(nullptr);

    // A folder, and a pipe that nobody writes to (reading it would wait forever).
    std::filesystem::create_directory(Scratch("folder.txt"));
    CheckMissingTraits(&ProjectWithFile(Scratch("folder.mirp")));
    ASSERT_EQ(::mkfifo(Scratch("pipe.txt").c_str(), 0600), 0);
    CheckMissingTraits(&ProjectWithFile(Scratch("pipe.mirp")));
    EXPECT_TRUE(Shell().missingTraits.empty());
    EXPECT_TRUE(Shell().messages.empty());
}

} // namespace
