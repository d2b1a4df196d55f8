#include "toolkit/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace toolkit
{

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

bool IsBusyCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace toolkit

#include <QTimer>

namespace toolkit
{

void ShowBusyCursorUntilIdle()
{
    static bool shown = false;
    if (shown)
        return;
    shown = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // A zero timer fires once the event loop runs again, after the step that asked is over.
    QTimer::singleShot(0,
                       []
                       {
                           shown = false;
                           QGuiApplication::restoreOverrideCursor();
                       });
}

} // namespace toolkit
