/*
 * Lays plain text out in pages between paper margins and paints them with optional header and
 * footer lines. PrintTextDocument first computes the page's areas, then has a QTextDocument break
 * the text into pages as high as the text area, and finally paints one slice of that document per
 * sheet. Layout and painting measure with the printer's own resolution, so line breaks match what
 * is printed. RunPrintDialog stands apart and only passes its request to the modal host.
 */
#include "toolkit/printing.h"

#include "toolkit/modal_host.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

namespace toolkit
{
namespace
{

// The page's areas in printer pixels, from the paper's top left corner.
struct PageAreas
{
    QRectF text;
    QRectF header;
    QRectF footer;
};

PageAreas LayOutPage(const QPrinter& printer, const TextPrintJob& job)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double x = printer.logicalDpiX();
    const double y = printer.logicalDpiY();
    const PrintMargins& m = job.margins;
    // Inches times dots per inch give pixels: 0.5 inch at 600 dpi is 300. A negative margin is
    // clamped to the paper's edge.
    const double left = std::max(0.0, m.left * x);
    const double right = paper.width() - m.right * x;

    PageAreas areas;
    areas.text =
        QRectF(QPointF(left, std::max(0.0, m.top * y)), QPointF(right, paper.height() - m.bottom * y));
    // Reaches down to the bottom margin, but the line is drawn aligned to the top, so only the top
    // edge places it.
    areas.header =
        QRectF(QPointF(left, std::max(0.0, m.header * y)), QPointF(right, paper.height() - m.bottom * y));
    const double footerBottom = paper.height() - m.footer * y;
    const double footerHeight = QFontMetricsF(job.footerFont, &printer).height() + 10;
    areas.footer = QRectF(QPointF(left, footerBottom - footerHeight), QPointF(right, footerBottom));
    if (job.header)
    {
        // The text starts below the header line.
        const double below = areas.header.top() + QFontMetricsF(job.headerFont, &printer).height();
        areas.text.setTop(std::max(areas.text.top(), below));
    }
    // Margins that leave no room still give every page one line's height of text area.
    const double line = QFontMetricsF(job.font, &printer).height();
    // Also catches a negative height, when the margins overlap; the top edge stays where it is.
    if (areas.text.height() < line)
        areas.text.setHeight(line);
    if (areas.text.width() < line)
        areas.text.setWidth(line);
    return areas;
}

void DrawLine(QPainter& painter, const QRectF& area, const QFont& font, Qt::Alignment alignment,
              const std::string& text)
{
    painter.setFont(font);
    painter.drawText(area, static_cast<int>(alignment) | Qt::TextSingleLine, QString::fromStdString(text));
}

} // namespace

bool RunPrintDialog(PrintDialogRequest& request)
{
    // A missing printer counts as a declined dialog, and the host is not asked.
    return request.printer != nullptr && CurrentModalHost().RunPrintDialog(request);
}

Qt::Alignment PrintLineAlignment(int alignment)
{
    if (alignment == 0)
        return Qt::AlignLeft;
    if (alignment == 1)
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

int PrintTextDocument(QPrinter& printer, const TextPrintJob& job)
{
    // Puts the painter's origin at the paper's corner, from which LayOutPage measures its areas.
    printer.setFullPage(true);
    printer.setDocName(QString::fromStdString(job.documentName));
    const PageAreas areas = LayOutPage(printer, job);

    QTextDocument document;
    // Without the printer as paint device, the text would be measured at screen resolution.
    document.documentLayout()->setPaintDevice(&printer);
    // Qt's default document margin would add to the job's own margins.
    document.setDocumentMargin(0);
    document.setDefaultFont(job.font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Eight blanks of 50 pixels put a tab stop every 400; zero or negative counts are taken as one
    // blank.
    option.setTabStopDistance(std::max(1, job.tabSpaces) *
                              QFontMetricsF(job.font, &printer).horizontalAdvance(' '));
    document.setDefaultTextOption(option);
    document.setPlainText(job.text);
    // Pages of the text area's height: lines are moved whole onto the next page.
    document.setPageSize(areas.text.size());
    const int pages = std::max(1, document.pageCount());

    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const Qt::Alignment headerAlignment = PrintLineAlignment(job.headerAlignment) | Qt::AlignTop;
    const Qt::Alignment footerAlignment = PrintLineAlignment(job.footerAlignment) | Qt::AlignBottom;
    const double pageHeight = areas.text.height();
    for (int page = 1; page <= pages; ++page)
    {
        // Beginning the painter opens the first page, so a new page is asked for only from the
        // second on.
        if (page > 1 && !printer.newPage())
            break;
        if (job.header && job.headerLine)
            DrawLine(painter, areas.header, job.headerFont, headerAlignment, job.headerLine(page, pages));
        painter.save();
        // With the text area at 100 and pages 1000 high, page 3 shifts by -1900, so document
        // position 2000 lands at 100. The clip, in document coordinates, hides the neighbouring
        // pages.
        painter.translate(areas.text.left(), areas.text.top() - (page - 1) * pageHeight);
        const QRectF shown(0, (page - 1) * pageHeight, areas.text.width(), pageHeight);
        painter.setClipRect(shown);
        document.drawContents(&painter, shown);
        // Removes the shift and the clip, which would otherwise misplace and cut off the footer.
        painter.restore();
        if (job.footer && job.footerLine)
            DrawLine(painter, areas.footer, job.footerFont, footerAlignment, job.footerLine(page, pages));
    }
    painter.end();
    return pages;
}

} // namespace toolkit
