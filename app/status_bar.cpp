/*
 * Keeps one tab-separated string and shows it as panes. A setter edits the string, Refresh splits
 * it and measures the later pieces, LayOut turns the widths into right edges, and the texts are
 * written last. Resize skips the measuring and reuses the stored widths. The free functions wrap
 * one shared bar, which draws nothing until CreateStatusBar has attached its panes.
 */
#include "app/status_bar.h"

#include "app/app_state.h"
#include "toolkit/task_window.h"

#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>

// Draws nothing itself: a text set before the panes were attached appears at the next Refresh.
void CStatusBar::Attach(toolkit::StatusPanes* panes, MetricsSource metrics)
{
    m_panes = panes;
    m_metrics = std::move(metrics);
}

void CStatusBar::SetText(const std::string& text)
{
    m_text = text;
    Refresh();
}

void CStatusBar::SetPaneText(const std::string& text, int which)
{
    // For "Ready\tLn 1", a new piece 0 of "Busy" gives "Busy\tLn 1": the old tab and what follows
    // it are carried over.
    const size_t tab = m_text.find('\t');
    if (which == 0)
    {
        m_text = tab == std::string::npos ? text : text + m_text.substr(tab);
    }
    else if (which == 1)
    {
        // Without a tab, substr(0, npos) takes the whole text, so the first detail is appended and
        // an empty one changes nothing.
        const std::string head = m_text.substr(0, tab);
        m_text = text.empty() ? head : head + "\t" + text;
    }
    Refresh();
}

// An empty text gives one empty piece, so callers get at least one; "a\t" gives "a" and an empty
// second piece.
std::vector<std::string> CStatusBar::Pieces() const
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = m_text.find('\t', start);
        if (tab == std::string::npos || pieces.size() + 1 == kMaxPieces)
        {
            // At most ten panes: a tenth piece keeps whatever follows.
            pieces.push_back(m_text.substr(start));
            return pieces;
        }
        pieces.push_back(m_text.substr(start, tab - start));
        start = tab + 1;
    }
}

void CStatusBar::Refresh()
{
    if (m_panes == nullptr)
        return;
    const std::vector<std::string> pieces = Pieces();
    // Piece 0 gets no entry because it takes the leftover room, so m_pieceWidths[k] belongs to
    // piece k + 1.
    m_pieceWidths.clear();
    for (size_t k = 1; k < pieces.size(); ++k)
        m_pieceWidths.push_back(m_panes->TextWidth(pieces[k]) + 1);
    LayOut();
    // Empty pieces are written too, so that no pane keeps an old text.
    for (size_t k = 0; k < pieces.size(); ++k)
        m_panes->SetPartText(static_cast<int>(k), pieces[k]);
}

void CStatusBar::Resize()
{
    // A single pane has the edge -1 whatever the frame's width, so there is nothing to lay out
    // again.
    if (m_panes == nullptr || m_rightEdges.size() <= 1)
        return;
    LayOut();
}

void CStatusBar::LayOut()
{
    const FrameMetrics metrics = m_metrics ? m_metrics() : FrameMetrics();
    const int width = metrics.clientWidth - (metrics.maximized ? 0 : kGripWidth);
    const size_t n = m_pieceWidths.size(); // the number of tabs laid out
    m_rightEdges.assign(n + 1, -1);
    // Edges are worked out from the right. With a client width of 500, not maximised, width is
    // 470; piece widths 60 and 40 give the edges 370, 430 and -1.
    if (n >= 1)
    {
        // Pane k of 1..n-1 is exactly as wide as its piece; pane n runs from its piece's width
        // before the end to the right edge of the bar.
        m_rightEdges[n - 1] = width - m_pieceWidths[n - 1];
        for (size_t k = n - 1; k >= 1; --k)
            m_rightEdges[k - 1] = m_rightEdges[k] - m_pieceWidths[k - 1];
    }
    m_panes->SetParts(m_rightEdges);
}

CStatusBar& GetStatusBar()
{
    static CStatusBar bar;
    return bar;
}

bool CreateStatusBar()
{
    toolkit::TaskWindow* frame = GetMainWindow();
    if (frame == nullptr)
        return false;
    toolkit::StatusPanes* panes = frame->CreateStatusBar();
    if (panes == nullptr)
        return false;
    // The callback captures nothing and looks the window up at each call, so every layout uses the
    // current size and maximised state.
    GetStatusBar().Attach(panes,
                          []
                          {
                              CStatusBar::FrameMetrics metrics;
                              metrics.clientWidth = GetFrameClientWidth();
                              const toolkit::TaskWindow* mainWindow = GetMainWindow();
                              metrics.maximized = mainWindow != nullptr && mainWindow->IsMaximized();
                              return metrics;
                          });
    return true;
}

int GetStatusBarHeight()
{
    const toolkit::TaskWindow* frame = GetMainWindow();
    return frame != nullptr ? frame->StatusBarHeight() : 0;
}

int GetFrameClientWidth()
{
    const toolkit::TaskWindow* frame = GetMainWindow();
    if (frame == nullptr)
        return 0;
    const QStatusBar* bar = frame->Frame()->statusBar();
    return bar != nullptr ? bar->width() : frame->Frame()->width();
}

void SetStatusText(const std::string& text)
{
    GetStatusBar().SetPaneText(text, 0);
}

void SetStatusDetailText(bool set, const std::string& text)
{
    CStatusBar& bar = GetStatusBar();
    if (set && !text.empty())
        bar.SetPaneText(text, 1);
    else if (set)
        bar.SetPaneText(std::string(), 0);
    else
        bar.SetPaneText(std::string(), 1);
}

void ResizeStatusBar()
{
    GetStatusBar().Resize();
}
