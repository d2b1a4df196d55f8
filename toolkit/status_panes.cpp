/*
 * Paints the texts of a status bar's panes side by side. SetParts resizes the texts along with the
 * edges, so both lists have the same length and one range check covers either. PartRect works out
 * a pane from its own edge and the one before it at each call, so it follows the widget's current
 * width.
 */
#include "toolkit/status_panes.h"

#include <QFontMetrics>
#include <QPainter>

namespace toolkit
{

StatusPanes::StatusPanes(QWidget* parent) : QWidget(parent)
{
    SetParts({-1});
}

void StatusPanes::SetParts(const std::vector<int>& rightEdges)
{
    // An empty list would leave no pane at all, so it becomes one pane over the full width.
    m_rightEdges = rightEdges.empty() ? std::vector<int>{-1} : rightEdges;
    m_texts.resize(m_rightEdges.size());
    update();
}

bool StatusPanes::SetPartText(int part, const std::string& text)
{
    if (part < 0 || part >= PartCount())
        return false;
    m_texts[static_cast<size_t>(part)] = QString::fromStdString(text);
    update();
    return true;
}

std::string StatusPanes::PartText(int part) const
{
    if (part < 0 || part >= PartCount())
        return std::string();
    return m_texts[static_cast<size_t>(part)].toStdString();
}

int StatusPanes::TextWidth(const std::string& text) const
{
    return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text));
}

QRect StatusPanes::PartRect(int part) const
{
    if (part < 0 || part >= PartCount())
        return QRect();
    // Edges 100, 250 and -1 in a bar 400 wide give panes 0 to 100, 100 to 250 and 250 to 400.
    const int left = part == 0 ? 0 : std::max(0, m_rightEdges[static_cast<size_t>(part) - 1]);
    const int edge = m_rightEdges[static_cast<size_t>(part)];
    const int right = edge < 0 ? width() : std::min(edge, width());
    // Edges out of order give an empty pane instead of a negative width.
    return QRect(left, 0, std::max(0, right - left), height());
}

void StatusPanes::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int part = 0; part < PartCount(); ++part)
    {
        const QRect rect = PartRect(part).adjusted(2, 0, -2, 0);
        painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         m_texts[static_cast<size_t>(part)]);
    }
}

QSize StatusPanes::sizeHint() const
{
    return QSize(200, QFontMetrics(font()).height() + 4);
}

} // namespace toolkit
