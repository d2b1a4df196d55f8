/*
 * Renders a window's widget, with its child widgets, into a pixmap and writes that as a PNG file.
 */
#include "toolkit/screenshot.h"

#include "toolkit/window.h"

#include <QPixmap>
#include <QWidget>

namespace toolkit
{

bool SaveScreenshot(const Window& window, const std::string& path)
{
    if (!IsValidWindow(&window) || window.Widget() == nullptr)
        return false;
    const QPixmap picture = window.Widget()->grab();
    return !picture.isNull() && picture.save(QString::fromStdString(path), "PNG");
}

} // namespace toolkit
