/*
 * Passes message boxes, popup menus and modal dialogs to the installed host, and holds the Qt host
 * that answers when none is installed. The free functions look the host up again on every call, so
 * a newly installed one answers from the next call on. The Qt host turns a toolkit request into Qt
 * widgets, runs them modally and turns the outcome back into toolkit values. Two globals are
 * shared: the installed host, which is not owned here, and the default parent, a guarded pointer
 * that becomes null when its window is destroyed.
 */
#include "toolkit/modal_host.h"

#include "toolkit/dialog.h"
#include "toolkit/file_dialog.h"
#include "toolkit/print_dialog.h"
#include "toolkit/window.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>

namespace toolkit
{
namespace
{

QMessageBox::StandardButton StandardButtonFor(BoxButton button)
{
    switch (button)
    {
    case BoxButton::Ok:
        return QMessageBox::Ok;
    case BoxButton::Cancel:
        return QMessageBox::Cancel;
    case BoxButton::Abort:
        return QMessageBox::Abort;
    case BoxButton::Retry:
        return QMessageBox::Retry;
    case BoxButton::Ignore:
        return QMessageBox::Ignore;
    case BoxButton::Yes:
        return QMessageBox::Yes;
    case BoxButton::No:
        return QMessageBox::No;
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here and is
    // shown as Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIconFor(BoxIcon icon)
{
    switch (icon)
    {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Falls back to the default parent before the validity check, so both candidates are checked
// alike. A window that fails the check gives a null widget, and the box then opens without a
// parent.
QWidget* ParentWidgetFor(Window* parent)
{
    if (parent == nullptr)
        parent = DefaultBoxParent();
    return IsValidWindow(parent) ? parent->Widget() : nullptr;
}

void AddPopupItems(QMenu& menu, const std::vector<PopupMenuItem>& items)
{
    for (const PopupMenuItem& item : items)
    {
        // Tested first, so the id, enabled state and submenu of an item without text are ignored.
        if (item.text.empty())
        {
            menu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (!item.submenu.empty())
        {
            QMenu* submenu = menu.addMenu(QString::fromStdString(item.text));
            AddPopupItems(*submenu, item.submenu);
            // The action that stands for the submenu in its parent menu; the name and enabled
            // state set below apply to it. It carries no id as data.
            action = submenu->menuAction();
        }
        else
        {
            action = menu.addAction(QString::fromStdString(item.text));
            // TrackPopupMenu reads the chosen id back from this data.
            action->setData(static_cast<qlonglong>(item.id));
        }
        // The name is the id in decimal, 57 giving "57", so an action can be looked up by its id.
        action->setObjectName(QString::number(item.id));
        action->setEnabled(item.enabled);
    }
}

// Shows real boxes and dialogs, application-modal and in front.
class QtModalHost : public ModalHost
{
public:
    BoxButton ShowMessageBox(const MessageBoxRequest& request) override
    {
        // Qt's boxes make no sound of their own here, so the box sounds its beep itself.
        if (request.sound != BoxSound::None)
            QApplication::beep();
        QMessageBox box(QtIconFor(request.icon), QString::fromStdString(request.title),
                        QString::fromStdString(request.text), QMessageBox::NoButton,
                        ParentWidgetFor(request.parent));
        box.setWindowModality(Qt::ApplicationModal);
        // Filled in the order of request.buttons, so an index means the same button in both lists.
        std::vector<QPushButton*> pushButtons;
        for (BoxButton button : request.buttons)
            pushButtons.push_back(box.addButton(StandardButtonFor(button)));
        // A position past the end sets no default here and leaves the choice to Qt.
        if (request.defaultButton < pushButtons.size())
            box.setDefaultButton(pushButtons[request.defaultButton]);
        // Escape and closing the box count as the last button: with Yes, No, Cancel they answer
        // Cancel.
        if (!pushButtons.empty())
            box.setEscapeButton(pushButtons.back());
        box.show();
        box.raise();
        box.activateWindow();
        box.exec();
        // Qt reports the clicked button as a pointer; its position here leads back to the
        // toolkit's value.
        for (size_t i = 0; i < pushButtons.size(); ++i)
            if (box.clickedButton() == pushButtons[i])
                return request.buttons[i];
        // Reached when no listed button was clicked, and for an empty button list, which answers
        // Ok.
        return request.buttons.empty() ? BoxButton::Ok : request.buttons.back();
    }

    int RunDialog(Dialog& dialog) override
    {
        // The create event runs before this call and may already have ended the dialog; it is then
        // never shown.
        if (dialog.HasEnded())
            return dialog.Result();
        QDialog* box = dialog.Box();
        box->setWindowModality(Qt::ApplicationModal);
        const int result = box->exec();
        // The dialog's own result wins; Qt's code counts only when the box closed without ending
        // the dialog.
        return dialog.HasEnded() ? dialog.Result() : result;
    }

    long TrackPopupMenu(const PopupMenuRequest& request) override
    {
        QWidget* owner = IsValidWindow(request.owner) ? request.owner->Widget() : nullptr;
        QMenu menu(owner);
        AddPopupItems(menu, request.items);
        // With an owner whose widget starts at screen point (100, 50), a request for (10, 5) opens
        // the menu at (110, 55).
        const QPoint at = owner != nullptr ? owner->mapToGlobal(QPoint(request.x, request.y))
                                           : QPoint(request.x, request.y);
        const QAction* chosen = menu.exec(at);
        return chosen != nullptr ? static_cast<long>(chosen->data().toLongLong()) : 0;
    }

    bool RunPrintDialog(PrintDialogRequest& request) override
    {
        QPrintDialog dialog(request.printer, ParentWidgetFor(request.parent));
        if (request.setup)
            dialog.setWindowTitle("Printer Setup");
        // Printing to a PDF file stays offered: on this platform it is often the only printer.
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile |
                                                           QAbstractPrintDialog::PrintCollateCopies |
                                                           QAbstractPrintDialog::PrintShowPageSize;
        if (request.offerSelection)
            options |= QAbstractPrintDialog::PrintSelection;
        // setOptions replaces the whole set, so the flags are collected first and set once.
        dialog.setOptions(options);
        dialog.setPrintRange(request.selection ? QAbstractPrintDialog::Selection
                                               : QAbstractPrintDialog::AllPages);
        dialog.setWindowModality(Qt::ApplicationModal);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // Written on cancel too, where it becomes false whatever the caller passed in.
        request.selection = accepted && dialog.printRange() == QAbstractPrintDialog::Selection;
        return accepted;
    }

    // The dialog arrives already set up, so the request is not needed to run it.
    bool RunFileDialog(QFileDialog& dialog, const FileDialogRequest&) override
    {
        return dialog.exec() == QDialog::Accepted;
    }
};

QtModalHost& QtHost()
{
    static QtModalHost host;
    return host;
}

ModalHost* g_installedHost = nullptr;
QPointer<Window> g_defaultParent;

} // namespace

void InstallModalHost(ModalHost* host)
{
    g_installedHost = host;
}

ModalHost& CurrentModalHost()
{
    return g_installedHost != nullptr ? *g_installedHost : static_cast<ModalHost&>(QtHost());
}

BoxButton ShowMessageBox(const MessageBoxRequest& request)
{
    return CurrentModalHost().ShowMessageBox(request);
}

long TrackPopupMenu(const PopupMenuRequest& request)
{
    return CurrentModalHost().TrackPopupMenu(request);
}

int RunModalDialog(Dialog& dialog)
{
    // Must come before the host is asked, because RunDialog checks whether the create event has
    // already ended the dialog.
    dialog.SendCreate();
    return CurrentModalHost().RunDialog(dialog);
}

void SetDefaultBoxParent(Window* window)
{
    g_defaultParent = window;
}

Window* DefaultBoxParent()
{
    return g_defaultParent.data();
}

} // namespace toolkit
