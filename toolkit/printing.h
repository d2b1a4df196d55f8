#pragma once

// Printing plain text on Qt's printer (the dialog that chooses the printer is in print_dialog.h):
// a text laid out in pages inside margins, with a header and a footer line drawn on every page.
// Every length here is in inches of the paper, measured from its edges; the printer paints on the
// full page, so a printer's unprintable border does not shift the layout.

#include "toolkit/print_dialog.h"

#include <QFont>
#include <QString>
#include <functional>
#include <string>

namespace toolkit
{

// Where the text, the header and the footer go, in inches from the paper's edges.
struct PrintMargins
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double header = 0; // from the top edge to the header line
    double footer = 0; // from the bottom edge to the footer line's bottom
};

// 0 left, 1 right, anything else centred, as the program's settings say.
Qt::Alignment PrintLineAlignment(int alignment);

struct TextPrintJob
{
    QString text;
    QFont font;        // the text's font
    int tabSpaces = 8; // tab stops every so many blanks of the font
    QFont headerFont;  // for the device the job prints on
    QFont footerFont;
    PrintMargins margins;
    bool header = false;
    bool footer = false;
    int headerAlignment = 0;
    int footerAlignment = 0;
    // The header and footer lines of a page (1-based) of so many pages.
    std::function<std::string(int page, int pages)> headerLine;
    std::function<std::string(int page, int pages)> footerLine;
    std::string documentName;
};

// Lays the text out in pages of the text area, wrapping long lines, and prints every page with
// its header and footer; an empty text prints one page. Returns the pages printed; 0 when the
// printer could not be started (nothing is reported: the driver's faults stay the driver's).
int PrintTextDocument(QPrinter& printer, const TextPrintJob& job);

} // namespace toolkit
