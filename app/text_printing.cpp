/*
 * Prints the text of a text window through one printer object that is kept for the whole run, so
 * choices made in the setup dialog still hold when printing. PrintOutput finds the window's
 * record, runs the print dialog, then fills a job with the text, fonts, margins and header and
 * footer callbacks and hands it to the toolkit. The page layout comes from the application state,
 * or from defaults when there is none.
 */
#include "app/text_printing.h"

#include "app/app_state.h"
#include "app/print_templates.h"
#include "app/text_windows.h"
#include "toolkit/printing.h"
#include "toolkit/task_window.h"
#include "toolkit/text_control.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace
{

// Room for the expanded header or footer line.
constexpr std::size_t kPrintLineSize = 399;

// Made on first use and kept for the whole run (never destroyed: it may outlive the
// application object, and the printing backend must not be torn down after it).
QPrinter& KeptPrinter()
{
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

// Converts the editor's tab distance from pixels to blanks: a distance of 56 with blanks 7 wide
// gives 8. The result is at least 1, and 8 when the font reports no width for a blank.
int TabSpaces(const QPlainTextEdit& edit)
{
    const double blank = QFontMetricsF(edit.font()).horizontalAdvance(QLatin1Char(' '));
    return blank > 0 ? std::max(1, static_cast<int>(std::lround(edit.tabStopDistance() / blank))) : 8;
}

} // namespace

void InitPrintSetup()
{
    QPrinter& printer = KeptPrinter();
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setDocName("(Untitled)");
}

int ShowPrinterSetup()
{
    toolkit::PrintDialogRequest request;
    request.printer = &KeptPrinter();
    request.setup = true;
    return toolkit::RunPrintDialog(request) ? 1 : 0;
}

// Sizes the font in printer dots: 10 points at 600 dots per inch give 83 pixels. A font set by
// pixel size reports no point size, so 10 is assumed. Only the family and style hint are taken
// over, so bold or italic text in the window does not affect headers and footers.
QFont CreatePrintFont(const toolkit::TextControl& edit, int dotsPerInch)
{
    const QFont& shown = edit.Edit()->font();
    QFont font(shown.family());
    const double points = shown.pointSizeF() > 0 ? shown.pointSizeF() : 10.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dotsPerInch / 72.0))));
    font.setWeight(QFont::Normal);
    font.setStyleHint(shown.styleHint());
    return font;
}

void PrintOutput(toolkit::Window* window, std::int32_t kind)
{
    if (kind != kWindowText)
        return;
    // When the command comes from the main frame, the active window is printed instead.
    if (dynamic_cast<toolkit::TaskWindow*>(window) != nullptr)
        window = GetActiveWindowRecord().window;
    // Checked after the switch above, so it covers the recorded window as well as one passed in.
    if (!toolkit::IsValidWindow(window))
        return;
    TextWindow* record = GetTextWindow(window);
    if (record == nullptr || record->edit == nullptr)
        return;
    const toolkit::TextControl& edit = *record->edit;

    int start = 0;
    int end = 0;
    edit.Selection(start, end);
    // The length given to mid below is end - start, which must not be negative.
    if (start > end)
        std::swap(start, end);
    QPrinter& printer = KeptPrinter();
    toolkit::PrintDialogRequest request;
    request.printer = &printer;
    request.offerSelection = start != end;
    // Preselects the selection when there is one; after the dialog the same field holds the user's
    // choice and decides what text is printed.
    request.selection = start != end;
    if (!toolkit::RunPrintDialog(request))
        return;

    // Declared at function level because state may refer to it until the job is filled.
    AppState defaults;
    SetDefaultPrintLayout(defaults);
    const AppState& state = GetAppState() != nullptr ? *GetAppState() : defaults;
    const QString text = edit.Edit()->document()->toPlainText();

    toolkit::TextPrintJob job;
    job.text = request.selection ? text.mid(start, end - start) : text;
    job.font = edit.Edit()->font();
    job.tabSpaces = TabSpaces(*edit.Edit());
    // Read after the dialog, since the user may have picked a printer with another resolution.
    const int dotsPerInch = printer.logicalDpiY();
    job.headerFont = CreatePrintFont(edit, dotsPerInch);
    job.footerFont = CreatePrintFont(edit, dotsPerInch);
    job.margins = toolkit::PrintMargins{state.margins.left,   state.margins.right,  state.margins.top,
                                        state.margins.bottom, state.margins.header, state.margins.footer};
    job.header = state.printHeader != 0;
    job.footer = state.printFooter != 0;
    job.headerAlignment = state.headerAlignment;
    job.footerAlignment = state.footerAlignment;
    // The callbacks keep their own copies of the templates and expand them per page, when the page
    // number and count are known.
    const std::string headerTemplate = state.headerTemplate;
    const std::string footerTemplate = state.footerTemplate;
    job.headerLine = [headerTemplate](int page, int pages)
    { return ExpandPrintTemplate(headerTemplate, kPrintLineSize, page, pages); };
    job.footerLine = [footerTemplate](int page, int pages)
    { return ExpandPrintTemplate(footerTemplate, kPrintLineSize, page, pages); };
    // A print job's name in the printer queue is "(Untitled)"; a PDF file has no queue, and its
    // title is what a reader shows, so it is the window's name as the header's "&F" gives it.
    const std::string windowName = ExpandPrintTemplate("&F", kPrintLineSize, 1, 1);
    job.documentName =
        printer.outputFormat() == QPrinter::PdfFormat && !windowName.empty() ? windowName : "(Untitled)";
    toolkit::PrintTextDocument(printer, job);
}
