// Printing the text windows: the header and footer templates, and Print and Printer Setup of the
// menu printing the Output window into PDF files, read back with pdftotext (poppler-utils).

#include "app/app_state.h"
#include "app/instance_link.h"
#include "app/menu_dispatch.h"
#include "app/print_templates.h"
#include "app/program_parts.h"
#include "app/program_start.h"
#include "app/text_windows.h"
#include "pipeline/current_project.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/event.h"
#include "toolkit/task_window.h"
#include "toolkit/text_control.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSize>
#include <QPrinter>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace
{

namespace fs = std::filesystem;

// The text of each page of a PDF file as pdftotext gives it; fails the test when pdftotext is
// not installed.
// The Title of the PDF file's information, as pdfinfo reads it.
std::string PdfTitle(const std::string& path)
{
    // The quotes keep a path with blanks together when the shell reads the command.
    FILE* pipe = ::popen(("pdfinfo '" + path + "'").c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot run pdfinfo: install poppler-utils (scripts/setup.sh does)";
        return std::string();
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, got);
    ::pclose(pipe);
    const std::size_t title = text.find("Title:");
    // A file without a title gives an empty string.
    if (title == std::string::npos)
        return std::string();
    // "Title:" is six characters long. The value runs from the first character after the padding
    // to the end of the line, so "Title:   Output" gives "Output".
    const std::size_t start = text.find_first_not_of(' ', title + 6);
    return text.substr(start, text.find('\n', start) - start);
}

std::vector<std::string> PdfPages(const std::string& path)
{
    std::vector<std::string> pages;
    // popen starts a shell and succeeds even when the command does not exist, so the tool is
    // looked for first. Otherwise its absence would look like a PDF file without pages.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0)
    {
        ADD_FAILURE() << "pdftotext is missing: install poppler-utils (scripts/setup.sh does)";
        return pages;
    }
    // The option -layout keeps the text placed as on the page, and the final dash sends it to
    // standard output.
    const std::string command = "pdftotext -layout '" + path + "' -";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot run " << command;
        return pages;
    }
    std::string text;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), got);
    // pclose waits for the command and returns its status, so a file pdftotext could not read
    // fails here.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    // Every page ends with a form feed.
    size_t start = 0;
    // A form feed closes a page rather than separating two: "a\fb\f" gives the pages "a" and "b",
    // with no empty third one.
    for (size_t end = text.find('\f'); end != std::string::npos; end = text.find('\f', start))
    {
        pages.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pages;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The local date in the form the print header uses, two digits each for day, month and year.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%d/%m/%y", &local);
    return text;
}

// The program's main window and its own shell parts, with the Output window there from the start.
class TextPrintingTest : public testsupport::ProgramWindowTest
{
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        // A failed ASSERT in the base class leaves just that function. Without this check the
        // lines below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        output = FindTextWindowRecord(kOutputWindow);
        ASSERT_NE(output, nullptr);
        // Print works on the active window, so the Output window is made active for the tests.
        SetActiveWindowRecord(output->window, kWindowText);
    }

    // Goes through the menu dispatcher, so the tests cover the way from the command to the printed
    // file.
    void Command(long id) { DispatchMenuCommand(frame.data(), toolkit::MakeCommandEvent(id, false, false)); }

    // Answers the next print dialog: to a PDF file on A4 paper, keeping the range it offered.
    void PrintToPdf(const std::string& path)
    {
        // Queued now and run later, when Print asks for its dialog. The path is therefore captured
        // by value, since the parameter is gone by then.
        host.QueuePrintDialog(
            [path](toolkit::PrintDialogRequest& request)
            {
                request.printer->setOutputFormat(QPrinter::PdfFormat);
                request.printer->setOutputFileName(QString::fromStdString(path));
                // The paper is fixed because the number of pages depends on it.
                request.printer->setPageSize(QPageSize(QPageSize::A4));
                return true;
            });
    }

    TextWindow* output = nullptr;
    testsupport::TemporaryFolder folder;
};

} // namespace

TEST_F(TextPrintingTest, TemplatesExpandTheirPlaceholders)
{
    struct Case
    {
        std::string text;
        int page;
        int pages;
        std::string expanded;
    };
    // Letters count in either case and a doubled ampersand gives one. An unknown letter disappears
    // with its ampersand, as does a lone ampersand at the end. Both &F and &W give the active
    // window's name here.
    const std::vector<Case> cases = {
        {"&P of &N", 1, 3, "1 of 3"},
        {"&P of &N", 2, 3, "2 of 3"},
        {"&P of &N", 3, 3, "3 of 3"},
        {"&p/&n", 12, 40, "12/40"},
        {"A && B", 1, 1, "A & B"},
        {"&x", 1, 1, ""},
        {"&V", 1, 1, ""},
        {"Release &v.", 1, 1, "Release ."},
        {"end&", 1, 1, "end"},
        {"&F", 1, 1, "Output"},
        {"[&w]", 1, 1, "[Output]"},
    };
    // The second argument limits the size of the result; 399 is far more than these cases need.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPrintTemplate(c.text, 399, c.page, c.pages), c.expanded) << c.text;

    // The default header ends with the date, day/month/year in two digits each.
    AppState defaults;
    // A separate state object, so the default templates can be read without changing the running
    // program's.
    SetDefaultPrintLayout(defaults);
    const std::string header = ExpandPrintTemplate(defaults.headerTemplate, 399, 1, 1);
    EXPECT_TRUE(std::regex_match(header, std::regex("Mirelta - Release   Created on:\\d\\d/\\d\\d/\\d\\d")))
        << header;
    // The pattern above checks the form alone. The last eight characters, dd/mm/yy, are the date
    // itself.
    EXPECT_EQ(header.substr(header.size() - 8), Today());
    EXPECT_TRUE(std::regex_match(ExpandPrintTemplate("&T", 399, 1, 1), std::regex("\\d\\d:\\d\\d:\\d\\d ")));

    // The title counts characters, not bytes.
    std::string longTitle;
    std::string cutTitle;
    // The title has 300 letters of two bytes and is cut after 255 of them, which is 510 bytes. The
    // limit of 1000 passed below leaves room for that, so the cut is the title's own.
    for (int i = 0; i < 300; ++i)
    {
        longTitle += "\xC3\xA9";
        if (i < 255)
            cutTitle += "\xC3\xA9";
    }
    output->window->SetTitle(longTitle);
    EXPECT_EQ(ExpandPrintTemplate("&W", 1000, 1, 1), cutTitle);
    output->window->SetTitle("Output");

    // The Audit Trail by its name; a window that is no text window has none.
    SetActiveWindowRecord(OpenTextWindowTab(kInputWindow), kWindowText);
    EXPECT_EQ(ExpandPrintTemplate("&F", 399, 1, 1), "Audit Trail");
    SetActiveWindowRecord(frame.data(), kWindowTask);
    EXPECT_EQ(ExpandPrintTemplate("(&F)", 399, 1, 1), "()");

    // Cut to the size given, never inside a character.
    EXPECT_EQ(ExpandPrintTemplate("page &P", 6, 123, 1), "page 1");
    // Three bytes would hold one and a half of these two-byte letters, so the second is left out
    // whole and the result has two bytes. In the check before, "page 123" is cut to its first six
    // bytes.
    EXPECT_EQ(ExpandPrintTemplate("\xC3\xA9\xC3\xA9", 3, 1, 1), "\xC3\xA9");
}

TEST_F(TextPrintingTest, PrintsTheOutputWindowInPagesWithHeaderAndFooter)
{
    // Set explicitly so that the page count appears on the paper, where the checks below look for
    // it.
    GetAppState()->footerTemplate = "&P of &N";
    std::string text;
    for (int line = 1; line <= 150; ++line)
        text += "line " + std::to_string(line) + "\n";
    AppendToOutput(text);
    const std::string pdf = folder.File("output.pdf");
    PrintToPdf(pdf);
    // The dialog, the layout and the writing all happen inside this call, so the file can be read
    // as soon as it returns.
    Command(1013);

    ASSERT_EQ(host.PrintDialogs().size(), 1u);
    EXPECT_FALSE(host.PrintDialogs()[0].offerSelection) << "nothing is selected";
    EXPECT_FALSE(host.PrintDialogs()[0].setup);
    // A PDF file is titled with the window's name, as its header's "&F" names the window.
    EXPECT_EQ(host.PrintDialogs()[0].printer->docName().toStdString(), "Output");
    EXPECT_EQ(PdfTitle(pdf), "Output");
    const std::vector<std::string> pages = PdfPages(pdf);
    // An ASSERT, because the checks below reach for the third page by index.
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        EXPECT_TRUE(Contains(pages[i], "Mirelta - Release")) << pages[i];
        EXPECT_TRUE(Contains(pages[i], "Created on:" + Today())) << pages[i];
        EXPECT_TRUE(Contains(pages[i], std::to_string(i + 1) + " of 3")) << pages[i];
    }
    EXPECT_TRUE(Contains(pages[0], "line 1\n"));
    EXPECT_TRUE(Contains(pages[2], "line 150"));
    // Every line is printed once, on one page.
    for (int line : {1, 60, 61, 120, 150})
    {
        // Counted over all pages: a page break that lost a line would give 0, and one that
        // repeated it would give 2.
        int found = 0;
        for (const std::string& page : pages)
            found += Contains(page, "line " + std::to_string(line) + "\n") ? 1 : 0;
        EXPECT_EQ(found, 1) << "line " << line;
    }
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TextPrintingTest, WithASelectionOnlyTheSelectionIsPrinted)
{
    AppendToOutput("alpha\nbravo\ncharlie");
    // The offsets count from 0 and the end is exclusive: "alpha" and its line break fill 0 to 5,
    // so "bravo" is 6 up to 11.
    output->edit->SetSelection(6, 11);
    ASSERT_EQ(output->edit->SelectedText(), "bravo");
    const std::string pdf = folder.File("selection.pdf");
    PrintToPdf(pdf);
    Command(1013);

    ASSERT_EQ(host.PrintDialogs().size(), 1u);
    EXPECT_TRUE(host.PrintDialogs()[0].offerSelection);
    EXPECT_TRUE(host.PrintDialogs()[0].selection) << "the selection is the range chosen at first";
    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "bravo"));
    EXPECT_FALSE(Contains(pages[0], "alpha"));
    EXPECT_FALSE(Contains(pages[0], "charlie"));

    // Choosing "All" in the dialog prints everything, selection or not.
    const std::string all = folder.File("all.pdf");
    host.QueuePrintDialog(
        [all](toolkit::PrintDialogRequest& request)
        {
            // Qt switches the printer to PDF for a file name ending in .pdf, so no output format
            // is set here.
            request.printer->setOutputFileName(QString::fromStdString(all));
            // Print reads the request again after the dialog, so clearing this flag overrides the
            // selection offered.
            request.selection = false;
            return true;
        });
    Command(1013);
    const std::vector<std::string> allPages = PdfPages(all);
    ASSERT_EQ(allPages.size(), 1u);
    EXPECT_TRUE(Contains(allPages[0], "alpha"));
    EXPECT_TRUE(Contains(allPages[0], "charlie"));
}

TEST_F(TextPrintingTest, AnEmptyWindowPrintsOnePageWithHeaderAndFooter)
{
    GetAppState()->footerTemplate = "&P of &N";
    // Makes sure that the window really starts empty, as the test depends on it.
    ASSERT_EQ(output->edit->TextLength(), 0);
    const std::string pdf = folder.File("empty.pdf");
    PrintToPdf(pdf);
    Command(1013);
    const std::vector<std::string> pages = PdfPages(pdf);
    // No text still makes one page, which keeps the header and footer and makes the page count 1
    // rather than 0.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "Created on:" + Today())) << pages[0];
    EXPECT_TRUE(Contains(pages[0], "1 of 1")) << pages[0];
}

TEST_F(TextPrintingTest, HeaderAndFooterFollowTheirFlags)
{
    // The flag alone removes the header; its template keeps its text.
    GetAppState()->printHeader = 0;
    GetAppState()->footerTemplate = "page &P";
    AppendToOutput("body text");
    const std::string pdf = folder.File("flags.pdf");
    PrintToPdf(pdf);
    Command(1013);
    std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(Contains(pages[0], "Created on:"));
    EXPECT_TRUE(Contains(pages[0], "page 1"));
    EXPECT_TRUE(Contains(pages[0], "body text"));

    GetAppState()->printHeader = 1;
    // The footer template still says "page &P", so its absence below is due to the flag. The
    // second print goes to the same path, and the pages read must be the new ones.
    GetAppState()->printFooter = 0;
    PrintToPdf(pdf);
    Command(1013);
    pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "Created on:"));
    EXPECT_FALSE(Contains(pages[0], "page 1"));
}

TEST_F(TextPrintingTest, ACancelledDialogPrintsNothing)
{
    AppendToOutput("not to be printed");
    const std::string pdf = folder.File("cancelled.pdf");
    host.QueuePrintDialog(
        [pdf](toolkit::PrintDialogRequest& request)
        {
            // A file name is set although the dialog is cancelled, so that a print which went
            // ahead would leave a file to find.
            request.printer->setOutputFileName(QString::fromStdString(pdf));
            return false;
        });
    Command(1013);
    EXPECT_EQ(host.PrintDialogs().size(), 1u);
    EXPECT_FALSE(fs::exists(pdf));

    // Print with a window that is no text window active asks nothing and prints nothing.
    SetActiveWindowRecord(frame.data(), kWindowTask);
    Command(1013);
    // Still one dialog, so the second command ended before asking anything.
    EXPECT_EQ(host.PrintDialogs().size(), 1u);
}

// Print and Printer Setup are greyed unless a text window has the focus; their tip says so, also
// while they are greyed.
TEST_F(TextPrintingTest, PrintSaysWhyItIsGreyed)
{
    SetActiveWindowRecord(frame.data(), kWindowTask);
    // Brings the menu items into line with the active window before they are read.
    UpdateProjectCommands();
    for (long id : {1013L, 1014L})
    {
        // The menu actions carry their command number as their object name, which is how they are
        // found here.
        auto* action = frame->Frame()->menuBar()->findChild<QAction*>(QString::number(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_FALSE(action->isEnabled()) << id;
        EXPECT_EQ(action->toolTip().toStdString(), kPrintNeedsATextWindowTip) << id;
        // Qt menus do not show the tips of their actions unless this property is switched on, so a
        // correct tip alone would never be seen.
        auto* menu = qobject_cast<QMenu*>(action->parent());
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_TRUE(menu->toolTipsVisible()) << id;
    }
}

TEST_F(TextPrintingTest, PrinterSetupChoicesStayForTheNextPrint)
{
    const std::string pdf = folder.File("setup.pdf");
    host.QueuePrintDialog(
        [pdf](toolkit::PrintDialogRequest& request)
        {
            request.printer->setOutputFormat(QPrinter::PdfFormat);
            request.printer->setOutputFileName(QString::fromStdString(pdf));
            // Differs from Qt's default of portrait, so finding it at the next print proves that
            // it was carried over.
            request.printer->setPageOrientation(QPageLayout::Landscape);
            return true;
        });
    // Setup uses the same kind of dialog request as Print, marked by its setup flag, and stops
    // after taking over the choices.
    Command(1014);
    ASSERT_EQ(host.PrintDialogs().size(), 1u);
    EXPECT_TRUE(host.PrintDialogs()[0].setup);
    EXPECT_FALSE(fs::exists(pdf)) << "printer setup prints nothing";

    // Print accepts what the setup chose.
    AppendToOutput("after setup");
    // Accepts without touching the printer, so both the landscape page and the file path must come
    // from the setup before.
    host.QueuePrintDialog([](toolkit::PrintDialogRequest&) { return true; });
    Command(1013);
    ASSERT_EQ(host.PrintDialogs().size(), 2u);
    EXPECT_EQ(host.PrintDialogs()[1].printer->pageLayout().orientation(), QPageLayout::Landscape);
    // Reads the path given in the setup dialog; the print wrote there without being told again.
    const std::vector<std::string> pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Contains(pages[0], "after setup"));
}
