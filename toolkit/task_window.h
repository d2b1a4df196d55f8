#pragma once

// The task window: the application's main frame with its menu bar, tool bar, status bar and the
// client area that holds the document windows. A native hook sees the frame's messages first
// (native_message.h); when the hook returns non-zero the task window goes on as the toolkit does.
// The end of the session (the session manager's request, or SIGTERM, SIGHUP or SIGINT) reaches
// the hook as kMessageEndSession.

#include "toolkit/native_message.h"
#include "toolkit/window.h"

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

namespace toolkit
{

class DocumentWindow;
class StatusPanes;
class TerminationSignalWatcher;
class ToolBar;

class TaskWindow : public Window
{
public:
    // The window starts hidden; SendCreate delivers its create event.
    TaskWindow(const std::string& title, MenuResource menus, EventHandler handler);
    ~TaskWindow() override;

    void SendCreate();

    QMainWindow* Frame() const;
    // The area that holds the document windows.
    QMdiArea* ClientArea() const { return m_clientArea; }
    // Keeps the document windows clear of a strip at the client area's left edge, where a docked
    // window lies (a child of the client area placed in the strip); 0 removes the strip.
    void SetClientLeftInset(int pixels);
    int ClientLeftInset() const { return m_leftInset; }

    // Returns 0 to stop the message, non-zero to let the task window handle it.
    using NativeHook = std::function<long(TaskWindow* frame, const NativeMessage& message)>;
    void SetNativeHook(NativeHook hook) { m_hook = std::move(hook); }
    void RemoveNativeHook() { m_hook = nullptr; }
    bool HasNativeHook() const { return static_cast<bool>(m_hook); }
    // Runs the hook, then the toolkit's own handling: size and focus events to the handler, and
    // the end of the event loop at the end of the session.
    long DeliverNativeMessage(const NativeMessage& message);

    // Null when the bar exists already.
    StatusPanes* CreateStatusBar();
    StatusPanes* StatusBar() const { return m_statusPanes; }
    int StatusBarHeight() const;
    ToolBar* CreateToolBar();
    ToolBar* Tools() const { return m_toolBar.get(); }

    void AcceptFileDrops(bool accept);
    bool IsMinimized() const;
    bool IsMaximized() const;
    // Restores the frame when it is minimised, brings it to the front and gives it the focus.
    void RestoreAndRaise();

    // The window whose menus the frame's menu bar shows: the active document window when it has
    // menus of its own, otherwise the task window. Menu commands go to it.
    Window* MenuOwner() const;
    void RefreshMenuBar();

    const std::vector<DocumentWindow*>& Documents() const { return m_documents; }
    DocumentWindow* ActiveDocument() const;
    DocumentWindow* FindDocument(const QMdiSubWindow* subWindow) const;

    void DestroyChildren() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void MenusChanged() override;

private:
    friend class DocumentWindow;
    void AddDocument(DocumentWindow* document);
    void RemoveDocument(DocumentWindow* document);
    void OnSubWindowActivated(QMdiSubWindow* subWindow);

    QMdiArea* m_clientArea = nullptr;
    int m_leftInset = 0;
    StatusPanes* m_statusPanes = nullptr;
    std::unique_ptr<ToolBar> m_toolBar;
    std::unique_ptr<TerminationSignalWatcher> m_sessionEnd;
    NativeHook m_hook;
    std::vector<DocumentWindow*> m_documents;
    DocumentWindow* m_activeDocument = nullptr;
    Window* m_shownMenuOwner = nullptr;
};

} // namespace toolkit
