// The name checks of a new field-trial configuration: factor names against the traits and
// against each other, each clash one error box on the data dialog with the focus on the control
// at fault.

#include "app/design_factor_checks.h"
#include "core/exceptions.h"
#include "pipeline/sea_pipeline.h"
#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QComboBox>
#include <QListWidget>
#include <cctype>
#include <gtest/gtest.h>

namespace
{

// Runs one table of name sets through CheckDesignFactors and compares the outcome with the
// expected box text and focused control. Each row of the table becomes one test: the fixture turns
// its names into a configuration, the check runs against a dialog holding real Qt widgets, and a
// recording host captures the boxes raised. Rows with an empty message expect a false result and
// no box. A separate test at the end covers null arguments, which must raise an exception instead
// of a box.
struct Names
{
    // The table fills these by position, so reordering them would silently assign its names to
    // other factors. An empty string stands for a factor that is not named.
    std::string genotype, tester, replicates, blocks, rows, columns;
};

using case_names::operator<<;

struct ClashCase
{
    // Also the source of the generated test name, so it must stay distinct after punctuation and
    // spaces become underscores.
    const char* what;
    Names names;
    const char* message; // empty: no clash
    // Control id expected to hold the focus. Rows without a clash put 0 here, and the test returns
    // before reading it.
    int focus;
};

// GoogleTest builds a new fixture for each row, so the recorded boxes and the focus never carry
// over from one case to the next.
class DesignFactorChecks : public ::testing::TestWithParam<ClashCase>
{
protected:
    DesignFactorChecks()
        : m_dialog("Select Field Trial Data", [](toolkit::Window*, const toolkit::Event&) { return 0L; })
    {
        // The list stays empty: the trait names under test exist only in the configuration, and
        // this widget serves as a focus target. Passing the box as parent gives Qt ownership of
        // the widgets.
        m_dialog.AttachControl(kChosenTraitsControl, new QListWidget(m_dialog.Box()));
        for (int id :
             {kLinesControl, kTestersControl, kReplicatesControl, kSubBlocksControl, kColumnsControl})
            m_dialog.AttachControl(id, new QComboBox(m_dialog.Box()));
        m_dialog.Box()->show();
    }

    // Every configuration carries the same two traits, Yield active and Height inactive, so a row
    // provokes a trait clash simply by using either name for a factor.
    CSEAPipeline Configuration(const Names& names) const
    {
        CSEAPipeline configuration;
        configuration.traits.Append("Yield", true);
        configuration.traits.Append("Height", false);
        configuration.genotypes.SetName(names.genotype);
        configuration.genotypes.SetTester(names.tester);
        configuration.design.SetReplicates(names.replicates);
        configuration.design.SetBlocks(names.blocks);
        configuration.design.SetRows(names.rows);
        configuration.design.SetColumns(names.columns);
        return configuration;
    }

    // Declared before the dialog, so it is constructed first and destroyed last.
    testsupport::RecordingModalHost m_host;
    toolkit::Dialog m_dialog;
};

TEST_P(DesignFactorChecks, ReportTheFirstClashOnTheDialog)
{
    const ClashCase& c = GetParam();
    const CSEAPipeline configuration = Configuration(c.names);
    const bool clash = CheckDesignFactors(&configuration, &m_dialog);
    // Converting to std::string compares the characters; comparing the pointers would not tell
    // whether the message is empty.
    if (std::string(c.message).empty())
    {
        EXPECT_FALSE(clash);
        EXPECT_TRUE(m_host.Boxes().empty());
        return;
    }
    EXPECT_TRUE(clash);
    // Must be an ASSERT: it ends the test on a wrong count, before Boxes()[0] is indexed.
    ASSERT_EQ(m_host.Boxes().size(), 1u) << "one clash, one box";
    EXPECT_EQ(m_host.Boxes()[0].text, c.message);
    EXPECT_EQ(m_host.Boxes()[0].title, "Mirelta - Error");
    // focusWidget() reports the child chosen for focus inside this window, so the window need not
    // be the active one on the desktop.
    EXPECT_EQ(m_dialog.Box()->focusWidget(), m_dialog.FindControl(c.focus));
}

// Names read genotype, tester, replicates, blocks, rows, columns. In "trait before duplicate",
// lines and replicates are both Gen while columns is Yield; the expected text names the column
// factor, so trait clashes take precedence over equal pairs. A trait clash puts the focus on the
// chosen traits list, whereas an equal pair puts it on the control of the factor named first in
// the message. Comparison is case-sensitive: Gen and gen do not clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignFactorChecks,
    ::testing::Values(
        ClashCase{"distinct", {"Gen", "", "Rep", "Block", "Row", "Col"}, "", 0},
        ClashCase{"no rows or columns", {"Gen", "", "Rep", "Block", "", ""}, "", 0},
        ClashCase{"empty names never clash", {"", "", "", "", "", ""}, "", 0},
        ClashCase{"a name differing in case only", {"Gen", "", "gen", "", "", ""}, "", 0},
        ClashCase{"genotype is a trait",
                  {"Yield", "", "Rep", "", "", ""},
                  "The name of the lines factor (Yield) must not be in\nthe list of traits.\n",
                  kChosenTraitsControl},
        ClashCase{"an inactive trait counts too",
                  {"Gen", "", "Height", "", "", ""},
                  "The name of the replicate factor (Height) must not be in\nthe list of traits.\n",
                  kChosenTraitsControl},
        ClashCase{"blocks is a trait",
                  {"Gen", "", "Rep", "Yield", "", ""},
                  "The name of the sub-block factor (Yield) must not be in\nthe list of traits.\n",
                  kChosenTraitsControl},
        ClashCase{"trait before duplicate",
                  {"Gen", "", "Gen", "", "", "Yield"},
                  "The name of the column factor (Yield) must not be in\nthe list of traits.\n",
                  kChosenTraitsControl},
        ClashCase{"genotype and replicates",
                  {"Rep", "", "Rep", "", "", ""},
                  "The name of the lines factor (Rep) must not be the\nsame as the replicate factor.\n",
                  kLinesControl},
        ClashCase{"genotype and columns",
                  {"C", "", "R", "B", "", "C"},
                  "The name of the lines factor (C) must not be the\nsame as the column factor.\n",
                  kLinesControl},
        ClashCase{"replicates and blocks",
                  {"Gen", "", "Block", "Block", "", ""},
                  "The name of the replciate factor (Block) must not be the\nsame as the sub-block factor.\n",
                  kReplicatesControl},
        ClashCase{"replicates and rows",
                  {"Gen", "", "R", "", "R", ""},
                  "The name of the replciate factor (R) must not be the\nsame as the row factor.\n",
                  kReplicatesControl},
        ClashCase{"blocks and columns",
                  {"Gen", "", "Rep", "X", "", "X"},
                  "The name of the sub-block factor (X) must not be the\nsame as the column factor.\n",
                  kSubBlocksControl},
        ClashCase{"columns and rows",
                  {"Gen", "", "Rep", "", "X", "X"},
                  "The name of the column factor (X) must not be the\nsame as the row factor.\n",
                  kColumnsControl},
        ClashCase{"tester is a trait",
                  {"Gen", "Yield", "Rep", "", "", ""},
                  "The name of the testers factor (Yield) must not be in\nthe list of traits.\n",
                  kChosenTraitsControl},
        ClashCase{"tester and genotype",
                  {"Gen", "Gen", "Rep", "", "", ""},
                  "The name of the lines factor (Gen) must not be the\nsame as the testers factor.\n",
                  kLinesControl},
        ClashCase{"tester and replicates",
                  {"Gen", "T", "T", "", "", ""},
                  "The name of the testers factor (T) must not be the\nsame as the replicate factor.\n",
                  kTestersControl},
        ClashCase{"tester and columns",
                  {"Gen", "T", "Rep", "", "", "T"},
                  "The name of the testers factor (T) must not be the\nsame as the column factor.\n",
                  kTestersControl}),
    [](const ::testing::TestParamInfo<ClashCase>& param)
    {
        // GoogleTest accepts only letters, digits and underscores here, so "no rows or columns"
        // becomes "no_rows_or_columns".
        std::string name = param.param.what;
        for (char& c : name)
        {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(DesignFactorCheckArguments, AMissingConfigurationOrDialogIsRefused)
{
    testsupport::RecordingModalHost host;
    toolkit::Dialog dialog("Select Field Trial Data",
                           [](toolkit::Window*, const toolkit::Event&) { return 0L; });
    const CSEAPipeline configuration;
    // One argument is null at a time, so each is shown to be refused by itself. Spelling out the
    // first pair's type lets the second be a bare braced list.
    for (const auto& [pipeline, box] :
         {std::pair<const CSEAPipeline*, toolkit::Dialog*>{nullptr, &dialog}, {&configuration, nullptr}})
    {
        try
        {
            CheckDesignFactors(pipeline, box);
            // Reached only when the call returns normally. The failure is non-fatal, so the loop
            // still tries the other pair.
            ADD_FAILURE() << "no exception";
        }
        catch (const CQXException& e)
        {
            EXPECT_STREQ(e.what(), "Invalid arguments checking for duplicate names");
        }
    }
    // Checked after both calls: a refusal reaches the caller as an exception and shows the user
    // nothing.
    EXPECT_TRUE(host.Boxes().empty());
}

} // namespace
