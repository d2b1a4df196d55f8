/*
 * Loads numbered pictures from the program's resources and reports failures in an error box.
 * LoadJpgResource looks a picture up by number, decodes it and sends either failure through
 * ReportImageError, which words the code.
 */
#include "app/pictures.h"

#include "app/message_boxes.h"
#include "core/format_string.h"

#include <QDir>
#include <QImage>

namespace
{

constexpr int kBadJpgFile = 9;
constexpr int kResourceNotFound = 13;

// Returns string literals, so the caller need not copy or free the text.
const char* CodeText(int code)
{
    switch (code)
    {
    case 0:
        return "No error";
    case 1:
        return "Out of memory";
    case 2:
        return "Error on file open";
    case 3:
        return "Error on file read";
    case 4:
        return "Error on file write";
    case 5:
        return "Bad user param";
    case 6:
        return "Bad BMP file";
    case kBadJpgFile:
        return "Bad JPG file";
    case kResourceNotFound:
        return "Resource not found";
    case 15:
        return "Bad PNG file";
    default:
        return "Unknown Code";
    }
}

} // namespace

void ReportImageError(const std::string& name, int code)
{
    // The name is cut to 100 characters, which keeps the reason visible after a long path.
    ShowMessage(FormatString("Graphics error on file %.100s\n%s", name.c_str(), CodeText(code)),
                kMessageError);
}

// For 7 the pattern is picture_7.*, and the dot keeps picture_70 out. If several formats match,
// the first listed is used.
QPixmap LoadJpgResource(int id)
{
    // Whatever format the picture is kept in: its bytes decide how it is decoded.
    const QStringList found = QDir(":/pictures").entryList({QString("picture_%1.*").arg(id)}, QDir::Files);
    const std::string name = FormatString("Resource %i", id);
    if (found.isEmpty())
    {
        ReportImageError(name, kResourceNotFound);
        return QPixmap();
    }
    const QImage image(":/pictures/" + found.front());
    if (image.isNull())
    {
        ReportImageError(name, kBadJpgFile);
        return QPixmap();
    }
    return QPixmap::fromImage(image);
}
