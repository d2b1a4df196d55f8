/*
 * Builds the HTML pages of the QA report from outliers, environments and image names, and compares
 * them with golden files or with pieces of expected markup. The fixture reads a set of outliers
 * and applies a form submission before each of its tests; the free tests build small pipelines by
 * hand so that one outlier or name stands for one rule. They cover the order and filling of table
 * columns, escaping, conversion to UTF-8, and what a page shows when there is nothing to list.
 */
#include "core/string_helpers.h"
#include "pipeline/qa_report.h"
#include "qa_report_fixture.h"
#include "tests/case_names.h"

#include <gmock/gmock.h>

using namespace qa_report_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
// Fixed, so that pages compared whole with golden files do not depend on the clock.
constexpr const char* kTimeStamp = "2024-03-05T10-20-30";

// Returns the text between the first occurrence of one marker and the next occurrence of the other
// after it. A missing marker gives a text that names it, so the comparison that follows fails with
// a readable reason.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t start = text.find(from);
    if (start == std::string::npos)
        return "<missing " + from + ">";
    const size_t end = text.find(to, start + from.size());
    if (end == std::string::npos)
        return "<missing " + to + ">";
    return text.substr(start + from.size(), end - start - from.size());
}

// Every outlier gets the value "1.5" and the genotype "G", so tests set only what they are about.
// The design is left as constructed, which means rows have design cells only when a test adds
// values.
COutlier MakeOutlier(const std::string& trait, std::int32_t unit, std::int32_t method,
                     const std::string& entry)
{
    COutlier outlier;
    outlier.SetTraitName(trait);
    outlier.SetUnit(unit);
    outlier.SetMethod(method);
    outlier.SetValue("1.5");
    outlier.GetGenotypes().SetName("G");
    outlier.GetGenotypes().SetEntry(entry);
    return outlier;
}

class EnvironmentPage : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because its own set-up would otherwise be skipped by this
        // override.
        TempFolderTest::SetUp();
        ReadFixtureOutliers(m_pipeline);
        // The query is in the form browsers send: a check box is named by trait and unit, so
        // "Yield-17" is unit 17 of Yield, and the plus sign in the submit name stands for the
        // space in "Env 1".
        m_pipeline.ApplyQAFormSelection("QAReport.html?Yield-17=1&submit-Env+1=Set+selected+to+missing");
    }

    const std::vector<std::string> m_images = {"Yield_boxplot001.png", "Height_boxplot001.png",
                                               "Stand_boxplot001.png"};
    CSEAPipeline m_pipeline;
};

TEST_F(EnvironmentPage, MatchesGoldenPage)
{
    EXPECT_EQ(m_pipeline.BuildEnvironmentQAPage("Env 1", kTimeStamp, m_images, true),
              RawBytes(FixturePath("environment_page.html")));
}

TEST_F(EnvironmentPage, WrittenToTheReportPathWithCrLfLineEnds)
{
    const std::string path = PathOf("QAReport.html");
    m_pipeline.SetQAReportPath(path);
    ASSERT_TRUE(m_pipeline.WriteQAReport("Env 1", kTimeStamp, m_images, true));
    // The golden file has plain line feeds while the written report has CR LF, so the expected
    // text is converted before the bytes are compared.
    EXPECT_EQ(RawBytes(path), ReplaceAll(RawBytes(FixturePath("environment_page.html")), "\n", "\r\n"));

    // A missing folder is not created; the write reports failure through its result.
    m_pipeline.SetQAReportPath(PathOf("no-such-folder/QAReport.html"));
    EXPECT_FALSE(m_pipeline.WriteQAReport("Env 1", kTimeStamp, m_images, true));
}

TEST_F(EnvironmentPage, BackLinkOnlyWhenAsked)
{
    const std::string page = m_pipeline.BuildEnvironmentQAPage("Env 1", kTimeStamp, m_images, false);
    EXPECT_THAT(page, Not(HasSubstr("Back to combined report")));
    // The text after the heading is checked too, so leaving the link out must not leave stray
    // markup in its place.
    EXPECT_THAT(page,
                HasSubstr("<span class=\"HeadMajor\">Environment: Env 1</span><p>\nThe table displays"));
}

using case_names::operator<<;

// The using declaration above puts an operator<< into this namespace, where argument-dependent
// lookup finds it when GoogleTest prints a parameter of this type.
struct BoxplotCase
{
    size_t images;
    std::string rows;
};

class BoxplotLayout : public testing::TestWithParam<BoxplotCase>
{
};

// Cuts the boxplot table out of the page and shortens each image cell to its file name, so that
// the row structure can be read at a glance. Three images give two rows, the second ending in an
// empty cell.
TEST_P(BoxplotLayout, TwoToARowWithFillerForAnOddLastImage)
{
    std::vector<std::string> images;
    // Names run a.png, b.png and so on, which lets the expected rows show the order as well as the
    // count.
    for (size_t i = 0; i < GetParam().images; ++i)
        images.push_back(std::string(1, static_cast<char>('a' + i)) + ".png");
    const std::string page = CSEAPipeline().BuildEnvironmentQAPage("E", kTimeStamp, images, false);
    std::string rows = Between(page, "interquartile range.<p><table>\n", "</table>");
    // The two replacements turn a whole image cell into <a.png>. The style text must match
    // exactly, so a change of size or border leaves the long form in place and the comparison
    // fails. Empty filler cells are untouched.
    rows = ReplaceAll(rows, "\" style=\"border-width: 0px; height: 300px; width: 300px;\" border=\"0\"></td>",
                      ">");
    rows = ReplaceAll(rows, "<td><img src=\"", "<");
    EXPECT_EQ(rows, GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxplotLayout,
                         testing::Values(BoxplotCase{1, "<tr><a.png><td></td></tr>"},
                                         BoxplotCase{2, "<tr><a.png><b.png></tr>"},
                                         BoxplotCase{3, "<tr><a.png><b.png></tr><tr><c.png><td></td></tr>"},
                                         BoxplotCase{4, "<tr><a.png><b.png></tr><tr><c.png><d.png></tr>"}));

TEST(QAReportPage, NoImagesNoOutliers)
{
    const std::string page = CSEAPipeline().BuildEnvironmentQAPage("E", kTimeStamp, {}, false);
    // Without images the boxplot part is dropped altogether, heading included, and the sentence
    // about observations is followed directly by the end of the page.
    EXPECT_THAT(page, HasSubstr("</span><p>\n No extreme observations <p></BODY>\n</HTML>\n"));
    EXPECT_THAT(page, Not(HasSubstr("Boxplots")));
}

TEST(QAReportPage, AssociatedObservationsOnlyShowTheTableAlone)
{
    CSEAPipeline pipeline;
    // An associated observation is no outlier of its own: it gets no check box, so the form is
    // empty, but the table still lists it with an empty Type cell. The page then shows both the
    // sentence that there are none and the table.
    pipeline.AddOutlier("E", MakeOutlier("Yield", 4, COutlier::eAssociated, "7"));
    EXPECT_EQ(pipeline.BuildOutlierForm("E"), "");
    EXPECT_EQ(pipeline.BuildOutlierTable("E"),
              "<span class=\"HeadMinor\">Outliers and associated entry numbers</span><p>\n"
              "<table><tr class=\"OutlierHead\"><td>Trait</td><td>Value</td><td>Genotype</td><td>Entry</td>"
              "<td>Type</td></tr>\n"
              "<tr><td>Yield</td><td>1.5</td><td>G</td><td>7</td><td></td></tr>\n"
              "</table>\n<br>\n");
    EXPECT_THAT(pipeline.BuildEnvironmentQAPage("E", kTimeStamp, {}, false),
                HasSubstr(" No extreme observations <p><span class=\"HeadMinor\">Outliers and associated"));
}

// Rows with different design values: the header has a column for each value any row has, and
// every row has a cell in every column (empty where it has no value), so nothing shifts.
TEST(QAReportPage, EveryRowHasEveryColumnThatAnyRowHas)
{
    CSEAPipeline pipeline;
    // Key order "Yield-1" before "Yield-2"; sorted order: entry "" before "8".
    COutlier first = MakeOutlier("Yield", 1, COutlier::eRawData, "");
    // The first row has only a row position, the second only a plot number and a column position.
    // Together they call for three design columns, and each row leaves empty the ones it has no
    // value for.
    first.GetDesign().SetRowPos("3");
    COutlier second = MakeOutlier("Yield", 2, COutlier::eResidual, "8");
    second.GetDesign().SetPlotNo("12");
    second.GetDesign().SetColPos("4");
    pipeline.AddOutlier("E", first);
    pipeline.AddOutlier("E", second);

    // Shared by the form and the table, which differ only in their last column: the form names the
    // outlier method and the table gives a type.
    const std::string heading =
        "<table><tr class=\"OutlierHead\"><td>Trait</td><td>Value</td><td>Genotype</td>"
        "<td>Entry</td><td>PlotNo</td><td>RowPosition</td><td>ColPosition</td>";
    const std::string form = pipeline.BuildOutlierForm("E");
    EXPECT_THAT(form, HasSubstr("\t" + heading + "<td>Outlier method</td></tr>\n"));
    EXPECT_THAT(
        form,
        HasSubstr("\t<tr><td><input type=\"checkbox\" name=\"Yield-1\" value=\"1\">Yield</td>"
                  "<td>1.5</td><td>G</td><td></td><td></td><td>3</td><td></td><td>Raw data</td></tr>\n"));
    EXPECT_THAT(
        form,
        HasSubstr("\t<tr><td><input type=\"checkbox\" name=\"Yield-2\" value=\"1\">Yield</td>"
                  "<td>1.5</td><td>G</td><td>8</td><td>12</td><td></td><td>4</td><td>Residual</td></tr>\n"));
    // Raw data and residual outliers are told apart in the form but both read "Outlier" here.
    EXPECT_THAT(pipeline.BuildOutlierTable("E"),
                HasSubstr(heading +
                          "<td>Type</td></tr>\n"
                          "<tr><td>Yield</td><td>1.5</td><td>G</td><td></td><td></td><td>3</td><td></td>"
                          "<td>Outlier</td></tr>\n"
                          "<tr><td>Yield</td><td>1.5</td><td>G</td><td>8</td><td>12</td><td></td><td>4</td>"
                          "<td>Outlier</td></tr>\n"));
}

TEST(QAReportPage, TextsFromTheDataAreEscaped)
{
    CSEAPipeline pipeline;
    COutlier outlier = MakeOutlier("Dry<matter>", 3, COutlier::eRawData, "\"7\"");
    outlier.SetValue("a&b");
    pipeline.AddOutlier("Env \"A\" & <B>", outlier);
    // The environment name goes into a heading and a button name, and the trait into a check box
    // name, table cells and an image source, so one page covers text and attribute values alike.
    const std::string page =
        pipeline.BuildEnvironmentQAPage("Env \"A\" & <B>", "x", {"Dry<matter>_boxplot001.png"}, false);
    EXPECT_THAT(page, HasSubstr("Environment: Env &quot;A&quot; &amp; &lt;B&gt;</span>"));
    EXPECT_THAT(page,
                HasSubstr("name=\"Dry&lt;matter&gt;-3\" value=\"1\">Dry&lt;matter&gt;</td><td>a&amp;b</td>"
                          "<td>G</td><td>&quot;7&quot;</td>"));
    EXPECT_THAT(page, HasSubstr("name=\"submit-Env &quot;A&quot; &amp; &lt;B&gt;\""));
    EXPECT_THAT(page, HasSubstr("<img src=\"Dry&lt;matter&gt;_boxplot001.png\""));
    EXPECT_THAT(page, HasSubstr("<tr><td>Dry&lt;matter&gt;</td><td>a&amp;b</td>"));
    // Searches the whole page, so an unescaped trait name is caught in places that the checks
    // above do not list.
    EXPECT_THAT(page, Not(HasSubstr("<matter>")));
}

TEST(QAReportPage, LabelAndImageNamesFromOtherCodePageBecomeUtf8)
{
    // The single bytes F6 and C4 become two bytes each: F6 is C3 B6 and C4 is C3 84 in UTF-8. The
    // hexadecimal escapes end by themselves, since neither l nor h is a hexadecimal digit.
    const std::string page =
        CSEAPipeline().BuildEnvironmentQAPage("K\xF6ln", "x", {"\xC4hre_boxplot001.png"}, false);
    EXPECT_THAT(page, HasSubstr("Environment: K\xC3\xB6ln</span>"));
    EXPECT_THAT(page, HasSubstr("<img src=\"\xC3\x84hre_boxplot001.png\""));
}

TEST(QAReportPage, UnknownEnvironmentHasNoFormNorTable)
{
    CSEAPipeline pipeline;
    ReadFixtureOutliers(pipeline);
    // Outliers are looked up by environment label, and a label without any gives empty text, not a
    // table with only a header.
    EXPECT_EQ(pipeline.BuildOutlierForm("Env 2"), "");
    EXPECT_EQ(pipeline.BuildOutlierTable("Env 2"), "");
}

TEST(QAReportPage, CombinedPageMatchesGoldenPage)
{
    CSEAPipeline pipeline;
    pipeline.environments = CEnvironments("Trial", "Env");
    pipeline.environments.Add(CEnvironment("Env 1", "", true));
    // The one inactive environment, so the whole-page comparison also pins how the combined page
    // treats it.
    pipeline.environments.Add(CEnvironment("Env 2", "", false));
    // The rows show the labels, and the links go to the folders the labels name: a trial's
    // folder holds it, "/" becomes "_", and "Combined" is the combined page's folder.
    pipeline.environments.Add(CEnvironment("North & South", "T1", true));
    pipeline.environments.Add(CEnvironment("K\xF6ln", "", true));
    pipeline.environments.Add(CEnvironment("X/Y", "", true));
    pipeline.environments.Add(CEnvironment("Combined", "", true));
    EXPECT_EQ(pipeline.BuildCombinedQAReport(kTimeStamp), RawBytes(FixturePath("combined_page.html")));
}

TEST(QAReportPage, HtmlCellKeepsEmptyOnlyWhenAsked)
{
    // The flag matters only for empty text: it chooses between no cell and an empty cell, which
    // keeps later columns in place. Text that is not empty gets an escaped cell even when the flag
    // is false.
    EXPECT_EQ(HtmlCell("", false), "");
    EXPECT_EQ(HtmlCell("", true), "<td></td>");
    EXPECT_EQ(HtmlCell("x<y", false), "<td>x&lt;y</td>");
}
} // namespace
