/*
 * Paints small pixmaps with QPainter and hands them to the grid layer under the codes ICON_TEXT,
 * ICON_FACTOR and ICON_READ_ONLY, which is done on the first call and skipped on later ones.
 */
#include "sheet/window/heading_icons.h"

#include "sheet/model/registry/sheet_creation.h"
#include "toolkit/grid.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace
{

constexpr int ICON_SIZE = 12;

// A letter on a small rounded plate: drawn pictures keep the program free of image files that a
// missing resource folder could take away.
QPixmap Letter_Picture(char letter, const QColor& plate)
{
    QPixmap picture(ICON_SIZE, ICON_SIZE);
    // A new QPixmap holds undefined pixels, so it is cleared before a painter opens on it; the
    // corners outside the plate stay see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(0.5, 0.5, ICON_SIZE - 1, ICON_SIZE - 1), 2, 2);
    QFont font = painter.font();
    font.setPixelSize(ICON_SIZE - 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, ICON_SIZE, ICON_SIZE), Qt::AlignCenter, QString(QChar(letter)));
    return picture;
}

// A padlock: the sheet is only viewed.
QPixmap Lock_Picture()
{
    QPixmap picture(ICON_SIZE, ICON_SIZE);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
    // ellipse. It ends at half height, y = 1 + 3.5 = 4.5, where the two side lines start.
    painter.drawArc(QRectF(3, 1, 6, 7), 0, 180 * 16);
    painter.drawLine(QPointF(3, 4.5), QPointF(3, 6));
    painter.drawLine(QPointF(9, 4.5), QPointF(9, 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0x96, 0x28));
    // Painted last, so the body, whose top is at 5.5, covers the ends of the side lines at 6.
    painter.drawRect(QRectF(1.5, 5.5, 9, 6));
    return picture;
}

} // namespace

void Install_Heading_Icon_Pictures()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    toolkit::SetGridIconPicture(ICON_TEXT, Letter_Picture('T', QColor(0x2e, 0x6d, 0xb4)));
    toolkit::SetGridIconPicture(ICON_FACTOR, Letter_Picture('F', QColor(0x3a, 0x8a, 0x3a)));
    toolkit::SetGridIconPicture(ICON_READ_ONLY, Lock_Picture());
}
