/*
 * Lists the font database's families up to a limit, and builds a QFont from a face, points and
 * style bits; points of zero or less leave the size QFont chose itself.
 */
#include "toolkit/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace toolkit
{

std::vector<std::string> FontFamilies(size_t limit)
{
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families())
    {
        if (families.size() >= limit)
            break;
        families.push_back(family.toStdString());
    }
    return families;
}

QFont MakeFont(const std::string& face, int points, int style)
{
    QFont font(QString::fromStdString(face));
    if (points > 0)
        font.setPointSize(points);
    font.setBold((style & kFontBold) != 0);
    font.setItalic((style & kFontItalic) != 0);
    return font;
}

} // namespace toolkit
