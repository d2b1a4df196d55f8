#pragma once

// A tool bar of labelled picture buttons identified by command ids. Pressing a button calls the
// owner's callback with the id (the task window turns it into a command message for its hook).

#include <QPointer>
#include <QToolBar>
#include <functional>
#include <string>

class QPixmap;

namespace toolkit
{

class ToolBar
{
public:
    ToolBar(QToolBar* bar, std::function<void(long id)> onCommand);

    // The button shows the label under the picture. False when the id is already on the bar.
    bool AddButton(long id, const std::string& label, const QIcon& icon);
    // False when no button has the id.
    bool EnableButton(long id, bool enabled);
    bool IsButtonEnabled(long id) const;
    bool HasButton(long id) const;
    int ButtonCount() const;
    int Height() const;
    QToolBar* Bar() const { return m_bar.data(); }

private:
    QAction* Find(long id) const;

    QPointer<QToolBar> m_bar;
    std::function<void(long id)> m_onCommand;
};

// The picture at a position of a strip of square pictures laid side by side; a null icon when
// the strip is shorter.
QIcon PictureFromStrip(const QPixmap& strip, int index, int size);

} // namespace toolkit
