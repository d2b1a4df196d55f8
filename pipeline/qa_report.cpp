// The HTML quality-assurance pages of single-environment projects: per environment the
// outlier form, the boxplots and the outlier table, and the combined page of a run. Texts from
// the data are HTML-escaped; plain texts come out unchanged.

#include "pipeline/qa_report.h"

#include "core/file_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "core/url_coding.h"
#include "pipeline/sea_pipeline.h"

#include <array>
#include <cstddef>

namespace
{
// Ends with the opening form tag that BuildOutlierForm closes, so it fits only in front of that
// form's table. It is HTML already and must not go through EscapeHtml.
constexpr std::string_view kExplanation =
    "The table displays potential outliers. To exclude these values from an analysis select the "
    "observations and re-run the analysis.<p>The <i>Raw data</i> method represents observations that "
    "exceed 1.5 times the interquartile range and the <i>residual</i> method reports large standardized "
    "residuals identified by the mixed model analysis.<p>\n"
    "<form name=\"Outliers\" method=\"get\">\n";

// Opens the html and body elements that kPageEnd closes, so a page that starts with this has to
// finish with that. The title goes in as it stands, without escaping; both callers pass plain
// constant text.
std::string PageHead(std::string_view title)
{
    std::string head = "<!DOCTYPE html>\n"
                       "<html>\n"
                       "<head>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    head += "<title>";
    head += title;
    head += "</title>\n"
            "<meta name=\"generator\" content=\"Mirelta\">\n";
    head += QAReportStyle();
    head += "</HEAD>\n"
            "<BODY>\n";
    return head;
}

// The shared length of kUnitHeadings, UnitColumns and the result of UnitValues. Index i means the
// same column in all three, so a new column needs its heading and its value at the same position.
constexpr std::size_t kUnitColumnCount = 8;
constexpr std::string_view kUnitHeadings[kUnitColumnCount] = {
    "Entry", "PlotNo", "Replicate", "SubBlocks", "Row", "Column", "RowPosition", "ColPosition"};

// Which of the entry and design columns a table shows: those that any of its rows has a value in.
using UnitColumns = std::array<bool, kUnitColumnCount>;

// The entry and design values of an outlier, in the order of kUnitHeadings.
std::array<const std::string*, kUnitColumnCount> UnitValues(const COutlier& outlier)
{
    const CDesign& design = outlier.GetDesign();
    // These are pointers, not copies, so the outlier must outlive the result; both callers are
    // done with it before they return.
    return {&outlier.GetGenotypes().GetEntry(),
            &design.GetPlotNo(),
            &design.GetReplicates(),
            &design.GetBlocks(),
            &design.GetRows(),
            &design.GetColumns(),
            &design.GetRowPos(),
            &design.GetColPos()};
}

// Called once for each outlier a table will show, before any row is written. It can turn a column
// on but not off, so the order of the outliers does not matter: if one has just an Entry and
// another just a Row, flags 0 and 4 end up set and both rows get both cells.
void AddUnitColumns(const COutlier& outlier, UnitColumns& columns)
{
    const auto values = UnitValues(outlier);
    for (std::size_t i = 0; i < kUnitColumnCount; ++i)
        columns[i] = columns[i] || !values[i]->empty();
}

// A cell for each column the table shows, empty where this outlier has no value, so that every
// row has every column.
std::string UnitCells(const COutlier& outlier, const UnitColumns& columns)
{
    const auto values = UnitValues(outlier);
    std::string cells;
    for (std::size_t i = 0; i < kUnitColumnCount; ++i)
    {
        if (columns[i])
            cells += HtmlCell(*values[i], true);
    }
    return cells;
}

// The header cells of a table showing those columns, the last one named `lastHeading`.
std::string HeaderCells(const UnitColumns& columns, std::string_view lastHeading)
{
    // The fixed headings stand in the order in which FormRow and TableRow write their first three
    // cells, then come the unit columns and the last heading. A change of order here needs the
    // same change in both row functions.
    std::string cells = HtmlCell("Trait", true) + HtmlCell("Value", true) + HtmlCell("Genotype", true);
    for (std::size_t i = 0; i < kUnitColumnCount; ++i)
    {
        if (columns[i])
            cells += HtmlCell(kUnitHeadings[i], true);
    }
    return cells + HtmlCell(lastHeading, true);
}

// The key of the outlier in its set becomes the name of the checkbox. A browser sends only ticked
// boxes, so the submitted form holds key=1 for each chosen outlier and nothing for the others.
std::string FormRow(const std::string& key, const COutlier& outlier, const UnitColumns& columns)
{
    std::string row = "<tr><td><input type=\"checkbox\" name=\"" + EscapeHtml(key) + "\" value=\"1\"";
    // An outlier that is selected already comes up ticked, so sending the form again includes it
    // unless the user clears it.
    if (outlier.IsSelected())
        row += " checked=\"checked\"";
    row += ">" + EscapeHtml(outlier.GetTraitName()) + "</td>";
    row += HtmlCell(outlier.GetValue(), true);
    row += HtmlCell(outlier.GetGenotypes().GetName(), true);
    row += UnitCells(outlier, columns);
    row += HtmlCell(OutlierMethodText(outlier.GetMethod()), true);
    return row + "</tr>\n";
}

// The read-only counterpart of FormRow. Its last cell is blank for a row of method eAssociated,
// but still present, so the row stays as wide as the header.
std::string TableRow(const COutlier& outlier, const UnitColumns& columns)
{
    std::string row = "<tr>";
    row += HtmlCell(outlier.GetTraitName(), true);
    row += HtmlCell(outlier.GetValue(), true);
    row += HtmlCell(outlier.GetGenotypes().GetName(), true);
    row += UnitCells(outlier, columns);
    row += HtmlCell(outlier.GetMethod() == COutlier::eAssociated ? "" : "Outlier", true);
    return row + "</tr>\n";
}

// The boxplot images two to a row; an odd last image gets an empty cell beside it.
std::string BoxplotSection(const std::vector<std::string>& imageNames)
{
    std::string section = "<span class=\"HeadMinor\">Boxplots of raw data</span><p>\n"
                          "Boxplots of the raw data displaying individual obervations which are 1.5 times "
                          "greater than the interquartile range.<p><table>\n";
    // Even indices open a table row and odd ones close it. With three images, 0 and 1 make a full
    // row, 2 opens a second one, and the check after the loop completes and closes it.
    for (size_t i = 0; i < imageNames.size(); ++i)
    {
        if (i % 2 == 0)
            section += "<tr>";
        // The page head declares utf-8, so the name is converted first and then escaped in the
        // form it will have on the page.
        section += "<td><img src=\"" + EscapeHtml(AnsiToUtf8(imageNames[i])) +
                   "\" style=\"border-width: 0px; height: 300px; width: 300px;\" border=\"0\"></td>";
        if (i % 2 == 1)
            section += "</tr>";
    }
    if (imageNames.size() % 2 == 1)
        section += "<td></td></tr>";
    return section + "</table>";
}

constexpr std::string_view kPageEnd = "</BODY>\n</HTML>\n";
} // namespace

// The table functions pass keepEmpty as true, because a dropped cell would move the rest of its
// row under the wrong headings.
std::string HtmlCell(std::string_view text, bool keepEmpty)
{
    if (text.empty() && !keepEmpty)
        return std::string();
    return "<td>" + EscapeHtml(text) + "</td>";
}

// The page functions refer to the classes HeadMajor, HeadMinor and OutlierHead by name, so
// renaming one here means renaming it there too.
std::string QAReportStyle()
{
    return "<style>\n"
           "body {font-family: Helvetica, Arial, sans-serif; font-size: 10pt;\tfont-weight: normal; "
           "font-style: normal;}\n"
           "span.HeadMajor {color: blue; font-family: Helvetica, Arial, sans-serif; font-size: 14pt; "
           "font-weight: bold; font-style: normal;}\n"
           "span.HeadMinor {color: blue; font-family: Helvetica, Arial, sans-serif; font-size: 12pt; "
           "font-weight: bold; font-style: normal;}\n"
           "tr.OutlierHead {background: #eeeeff;}\n"
           "td\t{white-space: nowrap;}\n"
           "</style>\n";
}

// Goes through the set twice: the first pass finds the columns to show, the second writes the
// rows, which need the final choice of columns. The result is empty when the label has no set or
// the set holds nothing but eAssociated entries, and BuildEnvironmentQAPage then prints a note
// instead.
std::string CSEAPipeline::BuildOutlierForm(std::string_view label) const
{
    const COutlierSet* outliers = FindOutlierSet(label);
    if (outliers == nullptr)
        return std::string();
    // The braces set all eight flags to false; AddUnitColumns builds on the old values, so they
    // must not start out indeterminate.
    UnitColumns columns{};
    bool any = false;
    for (const auto& entry : *outliers)
    {
        // Skipped before its columns are counted, so a column filled only by associated entries
        // does not appear in the form. BuildOutlierTable makes no such exception, and the two
        // tables of a page can therefore differ in columns.
        if (entry.second.GetMethod() == COutlier::eAssociated)
            continue;
        AddUnitColumns(entry.second, columns);
        any = true;
    }
    if (!any)
        return std::string();
    std::string rows;
    for (const auto& [key, outlier] : *outliers)
    {
        if (outlier.GetMethod() != COutlier::eAssociated)
            rows += FormRow(key, outlier, columns);
    }

    // The name of the submit button carries the label, so the sent form tells which environment it
    // is for: label E1 gives submit-E1.
    const std::string block = "<table><tr class=\"OutlierHead\">" + HeaderCells(columns, "Outlier method") +
                              "</tr>\n" + rows + "</table>\n<br>\n<input type=\"submit\" name=\"submit-" +
                              EscapeHtml(label) + "\" value=\"Set selected to missing\">\n";
    return std::string(kExplanation) + IndentLines(block, "\t") + "</form>\n";
}

// Takes its rows from GetSortedOutliers and leaves none of them out, whatever their method. An
// empty list gives an empty string, so the page gets no heading above an empty table.
std::string CSEAPipeline::BuildOutlierTable(std::string_view label) const
{
    const std::vector<COutlier> sorted = GetSortedOutliers(label);
    if (sorted.empty())
        return std::string();
    UnitColumns columns{};
    for (const COutlier& outlier : sorted)
        AddUnitColumns(outlier, columns);
    std::string rows;
    for (const COutlier& outlier : sorted)
        rows += TableRow(outlier, columns);
    return "<span class=\"HeadMinor\">Outliers and associated entry numbers</span><p>\n"
           "<table><tr class=\"OutlierHead\">" +
           HeaderCells(columns, "Type") + "</tr>\n" + rows + "</table>\n<br>\n";
}

// The form, the boxplots and the outlier table are decided independently, so an environment
// without outliers still shows its boxplots.
std::string CSEAPipeline::BuildEnvironmentQAPage(std::string_view label, std::string_view timeStamp,
                                                 const std::vector<std::string>& imageNames,
                                                 bool backLink) const
{
    std::string page = PageHead("Mirelta QA");
    page += "<span class=\"HeadMajor\">Environment: " + EscapeHtml(AnsiToUtf8(label)) + "</span><p>\n";
    if (backLink)
    {
        // Climbs out of the time stamp folder and the environment's folder, then down to the
        // combined page of the same run: with time stamp T, from E1/T/QAReport.html to
        // Combined/T/QAReport.html. The link holds only while the page is stored at that depth,
        // which BuildCombinedQAReport also relies on.
        page += "<div style=\"margin-top:4px; font-size:10pt;\" align=\"right\"><a href=\"../../Combined/" +
                EscapeHtml(timeStamp) + "/QAReport.html\">&#x25c0; Back to combined report</a></div>\n";
    }
    const std::string form = BuildOutlierForm(label);
    page += form.empty() ? std::string(" No extreme observations <p>") : form;
    if (!imageNames.empty())
        page += BoxplotSection(imageNames);
    page += BuildOutlierTable(label);
    page += kPageEnd;
    return page;
}

// The target is the member m_qaReportPath, not an argument, so it has to be set for this
// environment before the call. The result is that of WriteTextFile.
bool CSEAPipeline::WriteQAReport(std::string_view label, std::string_view timeStamp,
                                 const std::vector<std::string>& imageNames, bool backLink) const
{
    return WriteTextFile(BuildEnvironmentQAPage(label, timeStamp, imageNames, backLink), m_qaReportPath);
}

// Lists the active environments in the order of the environment list; with none, the table is just
// its header row. It does not look whether the linked pages exist, so they have to be written
// under the same time stamp.
std::string CSEAPipeline::BuildCombinedQAReport(std::string_view timeStamp) const
{
    std::string page = PageHead("Mirelta Combined QA Report");
    page += "<span class=\"HeadMajor\">Quality assurance reports for sequential field trials</span><p>\n"
            "<table>\n"
            "<tr class=\"OutlierHead\"><td>Environment</td><td>QA Report</td></tr>\n";
    const std::string stamp = EscapeHtml(timeStamp);
    for (const CEnvironment& environment : environments.GetAll())
    {
        if (!environment.IsActive())
            continue;
        // The environment's page is in its results folder, which the label names (trials,
        // separators and the name "Combined" change it); the label tells the environments apart.
        // The link's folder is percent-encoded so that a "#", "?" or "%" in it stays part of the path.
        const std::string label = EscapeHtml(AnsiToUtf8(environment.GetLabel()));
        // Left unescaped because it is used in two ways: a folder A#1 is shown as A#1 but linked
        // as A%231.
        const std::string folder = AnsiToUtf8(environments.GetFolderName(environment.GetLabel()));
        const std::string shown = EscapeHtml(folder) + "/" + stamp + "/QAReport.html";
        // Folder and time stamp are encoded separately, so that the slashes between them remain
        // path separators.
        const std::string target =
            EncodeUrlPathSegment(folder) + "/" + EncodeUrlPathSegment(timeStamp) + "/QAReport.html";
        page +=
            "<tr><td>" + label + "</td><td><a href=\"../../" + target + "\">" + shown + "</a></td></tr>\n";
    }
    page += "</table>\n";
    page += kPageEnd;
    return page;
}
