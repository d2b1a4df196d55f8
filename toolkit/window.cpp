/*
 * Routes a widget's Qt events to one handler and tracks which windows exist. Each window enters
 * itself in a shared set and filters its widget's events, turning some into toolkit events for
 * Dispatch; timer expiries go the same way. DestroyWindow makes a window invalid at once, but the
 * object is deleted later from the event loop. In between, the filter passes everything on to the
 * widget and the lookups skip the window.
 */
#include "toolkit/window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWidget>
#include <set>

namespace toolkit
{
namespace
{

std::set<const Window*>& LiveWindows()
{
    static std::set<const Window*> windows;
    return windows;
}

} // namespace

Window::Window(QWidget* widget, EventHandler handler) : m_widget(widget), m_handler(std::move(handler))
{
    LiveWindows().insert(this);
    m_widget->installEventFilter(this);
}

Window::~Window()
{
    LiveWindows().erase(this);
    if (m_widget)
    {
        // The filter goes first, so events raised while the widget is torn down do not reach a
        // half-destroyed window.
        m_widget->removeEventFilter(this);
        delete m_widget.data();
    }
}

long Window::Dispatch(const Event& event)
{
    if (!m_handler)
        return 0;
    // A copy keeps the handler alive when it replaces itself while running.
    EventHandler handler = m_handler;
    return handler(this, event);
}

std::string Window::Title() const
{
    return m_widget->windowTitle().toStdString();
}

void Window::SetTitle(const std::string& title)
{
    m_widget->setWindowTitle(QString::fromStdString(title));
}

void Window::SetMenu(MenuResource menus)
{
    m_menus = std::move(menus);
    // Set before the notice, so an override of MenusChanged already sees the new state.
    m_hasMenu = true;
    MenusChanged();
}

bool Window::EnableMenuItem(long id, bool enabled)
{
    return SetMenuItemEnabled(m_menus.menus, id, enabled);
}

bool Window::CheckMenuItem(long id, bool checked)
{
    return SetMenuItemChecked(m_menus.menus, id, checked);
}

void Window::UpdateMenuBar()
{
    MenusChanged();
}

void Window::MenusChanged() {}

long Window::StartTimer(int milliseconds)
{
    // The timer belongs to this object, not the widget, so expiries arrive in timerEvent rather
    // than in the filter.
    return startTimer(milliseconds);
}

void Window::StopTimer(long timerId)
{
    // startTimer reports failure as 0, so the id of a failed start is ignored.
    if (timerId > 0)
        killTimer(static_cast<int>(timerId));
}

void Window::Show()
{
    m_widget->show();
}

void Window::Hide()
{
    m_widget->hide();
}

bool Window::IsShown() const
{
    return m_widget->isVisible();
}

void Window::TakeFocus()
{
    m_widget->activateWindow();
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget.data() || !m_valid)
        return false;
    switch (event->type())
    {
    case QEvent::Resize:
    {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        Dispatch(MakeSizeEvent(size.width(), size.height()));
        return false;
    }
    case QEvent::Close:
        // The handler decides whether the window goes; the toolkit never closes it by itself.
        event->ignore();
        Dispatch(MakeCloseEvent());
        // Keeps the event from the widget, whose default closeEvent would accept it again.
        return true;
    // Windows inside a frame hear of their activation from the frame.
    case QEvent::WindowActivate:
        if (m_widget->isWindow())
            Dispatch(MakeFocusEvent(true));
        return false;
    case QEvent::WindowDeactivate:
        if (m_widget->isWindow())
            Dispatch(MakeFocusEvent(false));
        return false;
    case QEvent::Paint:
    {
        if (!m_drawsItself)
            return false;
        // The painter lives only for this case, so a handler must not keep the pointer. Returning
        // true skips the widget's own painting.
        QPainter painter(m_widget.data());
        Event update;
        update.type = EventType::Update;
        update.painter = &painter;
        Dispatch(update);
        return true;
    }
    default:
        return false;
    }
}

void Window::timerEvent(QTimerEvent* event)
{
    Dispatch(MakeTimerEvent(event->timerId()));
}

void DestroyWindow(Window* window)
{
    if (!IsValidWindow(window))
        return;
    window->DestroyChildren();
    window->Dispatch(MakeDestroyEvent());
    // Invalid before hiding, so a deactivation caused by the hiding is not reported after the
    // destroy event.
    window->Invalidate();
    window->Hide();
    window->deleteLater();
}

bool IsValidWindow(const Window* window)
{
    // The set is searched before the pointer is followed, so the address of a deleted window is
    // compared but not read.
    return window != nullptr && LiveWindows().count(window) != 0 && window->IsValid();
}

Window* FindWindowOfWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    for (const Window* window : LiveWindows())
        if (window->IsValid() && window->Widget() == widget)
            return const_cast<Window*>(window);
    return nullptr;
}

} // namespace toolkit
