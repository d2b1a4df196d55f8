#pragma once

// A toolkit window: a Qt widget with an event handler. The window turns the widget's Qt events
// into toolkit events (focus, size, update, close, timer) and hands them to its handler; menu
// commands and control events reach the handler the same way. Windows are created by their own
// classes (TaskWindow, DocumentWindow, Dialog) and end through DestroyWindow.

#include "toolkit/event.h"
#include "toolkit/menu_tree.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

namespace toolkit
{

class Window : public QObject
{
public:
    // Takes ownership of the widget (unless a parent widget deletes it first). The handler may be
    // empty; it can be set later.
    Window(QWidget* widget, EventHandler handler);
    ~Window() override;

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    QWidget* Widget() const { return m_widget.data(); }

    // Hands an event to the handler at once; 0 without a handler.
    long Dispatch(const Event& event);
    void SetHandler(EventHandler handler) { m_handler = std::move(handler); }

    // The application's data attached to the window; the window does not own it.
    void SetData(void* data) { m_data = data; }
    void* Data() const { return m_data; }

    std::string Title() const;
    void SetTitle(const std::string& title);

    // The window's menu bar. A window without one shows its parent frame's menus.
    bool HasMenu() const { return m_hasMenu; }
    void SetMenu(MenuResource menus);
    const MenuResource& Menus() const { return m_menus; }
    MenuTree& MenuItems() { return m_menus.menus; }
    // Change the tree; the menu bar shows the change after UpdateMenuBar.
    bool EnableMenuItem(long id, bool enabled);
    bool CheckMenuItem(long id, bool checked);
    virtual void UpdateMenuBar();

    // Repeating timer; each expiry sends a timer event with the returned id (0 on failure).
    long StartTimer(int milliseconds);
    void StopTimer(long timerId);

    // With this set, the widget's paint events become update events whose painter draws into it.
    void SetDrawsItself(bool drawsItself) { m_drawsItself = drawsItself; }

    void Show();
    void Hide();
    bool IsShown() const;
    void TakeFocus();

    // Marks the window as gone; called by DestroyWindow after the destroy event.
    virtual void Invalidate() { m_valid = false; }
    bool IsValid() const { return m_valid; }

    // Called by DestroyWindow before the destroy event; a frame destroys its children here.
    virtual void DestroyChildren() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The menu tree changed or the window became active: redraw the menu bar that shows it.
    virtual void MenusChanged();

private:
    QPointer<QWidget> m_widget;
    EventHandler m_handler;
    void* m_data = nullptr;
    MenuResource m_menus;
    bool m_hasMenu = false;
    bool m_drawsItself = false;
    bool m_valid = true;
};

// Sends the destroy event, marks the window invalid and deletes it once control returns to the
// event loop, so a handler may destroy its own window while handling an event.
void DestroyWindow(Window* window);

// True for a window that exists and was not destroyed.
bool IsValidWindow(const Window* window);

// The valid window whose widget this is; null for any other widget.
Window* FindWindowOfWidget(const QWidget* widget);

} // namespace toolkit
