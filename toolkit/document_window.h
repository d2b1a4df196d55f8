#pragma once

// A document window inside the task window's client area. It may carry menus of its own, which
// the frame's menu bar shows while it is the active document.

#include "toolkit/window.h"

#include <QPointer>
#include <optional>

class QMdiSubWindow;

namespace toolkit
{

class TaskWindow;

class DocumentWindow : public Window
{
public:
    // The window takes the content widget; it starts hidden. SendCreate delivers the create event.
    DocumentWindow(TaskWindow& frame, const std::string& title, QWidget* content, EventHandler handler,
                   std::optional<MenuResource> menus = std::nullopt);
    ~DocumentWindow() override;

    void SendCreate();
    QMdiSubWindow* SubWindow() const;
    QWidget* Content() const;
    TaskWindow* Frame() const { return m_frame.data(); }

    // Shows the window and makes it the active document.
    void Activate();

    void Invalidate() override;

protected:
    void MenusChanged() override;

private:
    QPointer<TaskWindow> m_frame;
};

} // namespace toolkit
