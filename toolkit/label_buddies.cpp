#include "toolkit/label_buddies.h"

#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

namespace toolkit
{

bool HasMnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return true;
        ++i; // "&&" is one literal ampersand
    }
    return false;
}

namespace
{

bool NeedsBuddy(const QLabel* label)
{
    return label != nullptr && label->buddy() == nullptr && HasMnemonic(label->text());
}

bool TakesTabFocus(const QWidget* widget)
{
    return widget != nullptr && qobject_cast<const QLabel*>(widget) == nullptr &&
           (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// In a grid the control a label names stands to its right in the same row, wherever it was added.
void AssignInGrid(QGridLayout& grid)
{
    for (int i = 0; i < grid.count(); ++i)
    {
        auto* label = qobject_cast<QLabel*>(grid.itemAt(i)->widget());
        if (!NeedsBuddy(label))
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid.getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QWidget* nearest = nullptr;
        int nearestColumn = 0;
        for (int j = 0; j < grid.count(); ++j)
        {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid.getItemPosition(j, &r, &c, &rs, &cs);
            QWidget* widget = grid.itemAt(j)->widget();
            if (r == row && c > column && TakesTabFocus(widget) && (nearest == nullptr || c < nearestColumn))
            {
                nearest = widget;
                nearestColumn = c;
            }
        }
        if (nearest != nullptr)
            label->setBuddy(nearest);
    }
}

} // namespace

void AssignLabelBuddies(QWidget* root)
{
    if (root == nullptr)
        return;
    for (QGridLayout* grid : root->findChildren<QGridLayout*>())
        AssignInGrid(*grid);
    // Elsewhere depth first in the order of each parent's children, which is the order the widgets were
    // added to the dialog's layouts.
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (qsizetype i = 0; i < widgets.size(); ++i)
    {
        auto* label = qobject_cast<QLabel*>(widgets[i]);
        if (!NeedsBuddy(label))
            continue;
        for (qsizetype j = i + 1; j < widgets.size(); ++j)
        {
            if (TakesTabFocus(widgets[j]))
            {
                label->setBuddy(widgets[j]);
                break;
            }
        }
    }
}

} // namespace toolkit
