#pragma once

// The main frame's status bar: one text of pieces separated by tab characters, one pane each.
// Piece 0 is the main text ("Ready"), piece 1 the detail text such as the caret position. Every
// pane after the first is as wide as its text; the first takes the rest of the bar, and the last
// reaches to the right end.

#include "toolkit/status_panes.h"

#include <QPointer>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CStatusBar
{
public:
    // How wide the frame's client area is and whether the frame is maximised.
    struct FrameMetrics
    {
        int clientWidth = 0;
        bool maximized = false;
    };
    using MetricsSource = std::function<FrameMetrics()>;

    static constexpr size_t kMaxPieces = 10;
    // Room left for the size grip while the frame is not maximised.
    static constexpr int kGripWidth = 30;

    CStatusBar() = default;
    virtual ~CStatusBar() = default;

    // Connects the bar to its panes and the frame it measures; null panes disconnect it, and so
    // does the end of the panes' window.
    void Attach(toolkit::StatusPanes* panes, MetricsSource metrics);
    bool IsAttached() const { return m_panes != nullptr; }

    const std::string& Text() const { return m_text; }
    // Replaces the whole text and refreshes.
    void SetText(const std::string& text);

    // which 0 replaces piece 0. which 1 replaces everything after the first tab: a non-empty
    // text is put there (after a new tab when there was none), an empty text removes the tab and
    // what follows. Then refreshes.
    void SetPaneText(const std::string& text, int which);

    // Measures the pieces, lays the panes out and shows the texts; nothing without panes.
    void Refresh();
    // Lays the panes out again for a new frame width, with the widths measured last.
    void Resize();

    const std::vector<int>& RightEdges() const { return m_rightEdges; }

private:
    std::vector<std::string> Pieces() const;
    void LayOut();

    std::string m_text;
    std::vector<int> m_rightEdges;
    std::vector<int> m_pieceWidths; // of the pieces after the first
    QPointer<toolkit::StatusPanes> m_panes;
    MetricsSource m_metrics;
};

// The program's status bar.
CStatusBar& GetStatusBar();

// Creates the frame's status bar and connects the program's CStatusBar to it; true when it was
// made now, false when it existed already or there is no main window.
bool CreateStatusBar();
int GetStatusBarHeight();
// The width the status bar spans.
int GetFrameClientWidth();

// Piece 0, then refresh.
void SetStatusText(const std::string& text);
// With set and a text: the detail pane shows it; with set and no text: piece 0 is emptied;
// without set: the detail pane goes.
void SetStatusDetailText(bool set, const std::string& text);
void ResizeStatusBar();
