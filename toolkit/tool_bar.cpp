/*
 * Keeps each button as a QAction whose object name is the command id in decimal, so the Qt bar
 * itself is the only list of buttons. Lookups, enabling and the duplicate check go through Find,
 * which walks the bar's actions; a press passes the id to the callback.
 */
#include "toolkit/tool_bar.h"

#include <QAction>
#include <QPixmap>

namespace toolkit
{

ToolBar::ToolBar(QToolBar* bar, std::function<void(long id)> onCommand)
    : m_bar(bar), m_onCommand(std::move(onCommand))
{
    m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bar->setMovable(false);
}

bool ToolBar::AddButton(long id, const std::string& label, const QIcon& icon)
{
    if (HasButton(id))
        return false;
    QAction* action = m_bar->addAction(icon, QString::fromStdString(label));
    action->setObjectName(QString::number(id));
    // The lambda holds this object, which must therefore live as long as the bar can send presses.
    QObject::connect(action, &QAction::triggered, m_bar,
                     [this, id]
                     {
                         if (m_onCommand)
                             m_onCommand(id);
                     });
    return true;
}

bool ToolBar::EnableButton(long id, bool enabled)
{
    QAction* action = Find(id);
    if (action == nullptr)
        return false;
    action->setEnabled(enabled);
    return true;
}

bool ToolBar::IsButtonEnabled(long id) const
{
    const QAction* action = Find(id);
    return action != nullptr && action->isEnabled();
}

bool ToolBar::HasButton(long id) const
{
    return Find(id) != nullptr;
}

int ToolBar::ButtonCount() const
{
    // Counts every action on the bar, including one added without AddButton.
    return static_cast<int>(m_bar->actions().size());
}

int ToolBar::Height() const
{
    // A hidden bar may not be laid out yet, so its preferred height stands in.
    return m_bar->isVisible() ? m_bar->height() : m_bar->sizeHint().height();
}

QAction* ToolBar::Find(long id) const
{
    const QString name = QString::number(id);
    for (QAction* action : m_bar->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QIcon PictureFromStrip(const QPixmap& strip, int index, int size)
{
    // With 16-pixel pictures in a strip 48 wide, index 2 ends at 48 and fits; index 3 would need
    // 64.
    if (index < 0 || size <= 0 || (index + 1) * size > strip.width() || strip.height() < size)
        return QIcon();
    return QIcon(strip.copy(index * size, 0, size, size));
}

} // namespace toolkit
