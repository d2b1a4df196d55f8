#pragma once

// The panes of a status bar, laid out by their right edges like the status control the program
// was written for: pane k ends at edge k (pixels from the left of the bar), an edge of -1 reaches
// to the right end. Each pane shows one text.

#include <QWidget>
#include <string>
#include <vector>

namespace toolkit
{

class StatusPanes : public QWidget
{
public:
    explicit StatusPanes(QWidget* parent = nullptr);

    // Sets the number of panes and their right edges; texts of panes that remain are kept.
    void SetParts(const std::vector<int>& rightEdges);
    const std::vector<int>& Parts() const { return m_rightEdges; }
    int PartCount() const { return static_cast<int>(m_rightEdges.size()); }

    // False for a part that does not exist.
    bool SetPartText(int part, const std::string& text);
    std::string PartText(int part) const;

    // Width of a text in pixels in the panes' font.
    int TextWidth(const std::string& text) const;

    // The pixel rectangle of a pane in the widget, for tests and drawing.
    QRect PartRect(int part) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    std::vector<int> m_rightEdges;
    std::vector<QString> m_texts;
};

} // namespace toolkit
