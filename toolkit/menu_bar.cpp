/*
 * Builds Qt menus from a menu tree: BuildMenuBar makes the top menus and AddItems fills them,
 * calling itself for submenus. The tree's enabled and checked states are read while building, so a
 * later change in the tree shows after the next build. A chosen item goes back to the program
 * through the callback.
 */
#include "toolkit/menu_bar.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace toolkit
{
namespace
{

QString ObjectNameFor(long id)
{
    return id == 0 ? QString() : QString::number(id);
}

// With several accelerators for one id the first in the list is used.
const Accelerator* FindAccelerator(const MenuResource& menus, long id)
{
    for (const Accelerator& accelerator : menus.accelerators)
        if (accelerator.id == id)
            return &accelerator;
    return nullptr;
}

// The callback is copied into each action's connection, so the caller's may go away; the tree and
// the accelerators are needed during the build alone.
void AddItems(QMenu* menu, const MenuItem& parent, const MenuResource& menus,
              const MenuCommandCallback& onCommand)
{
    for (const MenuItem& item : parent.children)
    {
        if (item.separator)
        {
            menu->addSeparator();
            continue;
        }
        if (item.submenu)
        {
            QMenu* submenu = menu->addMenu(QString::fromStdString(item.text));
            submenu->setObjectName(ObjectNameFor(item.id));
            submenu->setEnabled(item.enabled);
            AddItems(submenu, item, menus, onCommand);
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setObjectName(ObjectNameFor(item.id));
        action->setEnabled(item.enabled);
        // An unchecked item is not checkable either, so a click cannot set a mark on it.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        if (!item.tip.empty())
        {
            action->setToolTip(QString::fromStdString(item.tip));
            // A QMenu hides its actions' tool tips unless told otherwise.
            menu->setToolTipsVisible(true);
        }
        if (const Accelerator* accelerator = FindAccelerator(menus, item.id))
            action->setShortcut(QKeySequence(QString::fromStdString(accelerator->keys)));
        const long id = item.id;
        const bool checked = item.checked;
        QObject::connect(action, &QAction::triggered, action,
                         [action, id, checked, onCommand]
                         {
                             // The tree owns the check marks; Qt must not toggle them on its own.
                             action->setChecked(checked);
                             const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
                             onCommand(id, modifiers.testFlag(Qt::ShiftModifier),
                                       modifiers.testFlag(Qt::ControlModifier));
                         });
    }
}

} // namespace

void BuildMenuBar(QMenuBar* bar, const MenuResource& menus, const MenuCommandCallback& onCommand)
{
    // The old menus may be the sender of the command that asked for the rebuild.
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    {
        bar->removeAction(old->menuAction());
        old->setParent(nullptr); // no longer found among the bar's children
        // Deleted once control is back in the event loop, so an action of this menu that is still
        // emitting stays valid.
        old->deleteLater();
    }
    bar->clear();
    for (const MenuItem& top : menus.menus)
    {
        QMenu* menu = bar->addMenu(QString::fromStdString(top.text));
        menu->setObjectName(ObjectNameFor(top.id));
        menu->setEnabled(top.enabled);
        AddItems(menu, top, menus, onCommand);
    }
}

} // namespace toolkit
