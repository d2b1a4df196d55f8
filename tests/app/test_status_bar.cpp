/*
 * Checks how a tab-separated status text is split into panes and how one pane's text is replaced.
 * The layout tests draw into real panes and supply the frame's width and maximised state through a
 * callback, so a changed metric counts at the next SetText, Refresh or Resize. The others attach
 * no panes and compare the joined text alone. Layouts are compared as right edges, where -1 means
 * that the last pane runs to the end of the bar.
 */
#include "app/status_bar.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/status_panes.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kFrameWidth = 800;

// A status bar drawn into real panes, in a frame whose width and state the test decides.
class StatusBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panes.resize(kFrameWidth, 20);
        // The callback reads the member when it is called, so a test can change the metrics after
        // attaching.
        bar.Attach(&panes, [this] { return metrics; });
        metrics.clientWidth = kFrameWidth;
    }
    // The pane is one pixel wider than its text, so even an empty text gets a pane of one pixel.
    int Width(const std::string& text) const { return panes.TextWidth(text) + 1; }

    // Declared before the bar and so destroyed after it: the bar holds a pointer to these panes.
    toolkit::StatusPanes panes;
    CStatusBar bar;
    CStatusBar::FrameMetrics metrics;
};

} // namespace

TEST_F(StatusBarTest, OneTextFillsTheWholeBar)
{
    bar.SetText("Ready");
    EXPECT_EQ(panes.Parts(), std::vector<int>{-1});
    EXPECT_EQ(panes.PartText(0), "Ready");
}

TEST_F(StatusBarTest, TheDetailPaneIsAsWideAsItsTextPlusTheGripWhenNotMaximised)
{
    bar.SetText("Ready\tLn 3, Col 14");
    const int detail = Width("Ln 3, Col 14");
    EXPECT_EQ(panes.Parts(), (std::vector<int>{kFrameWidth - CStatusBar::kGripWidth - detail, -1}));
    EXPECT_EQ(panes.PartText(0), "Ready");
    EXPECT_EQ(panes.PartText(1), "Ln 3, Col 14");
    EXPECT_EQ(panes.PartRect(1).width(), detail + CStatusBar::kGripWidth);

    metrics.maximized = true;
    bar.Refresh();
    // Without the grip the detail moves to the very end: a detail 90 pixels wide would begin at
    // 710 in the 800 pixel frame.
    EXPECT_EQ(panes.Parts(), (std::vector<int>{kFrameWidth - detail, -1}));
}

TEST_F(StatusBarTest, MiddlePanesAreExactlyAsWideAsTheirTexts)
{
    bar.SetText("Busy\tA\t\tLong detail");
    // Two tabs in a row enclose an empty piece, so the text has four. The edges follow from the
    // right: the detail's width fixes the third, each earlier one lies a pane's width further
    // left, and the first pane takes what remains.
    const std::vector<int> edges = panes.Parts();
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[3], -1);
    EXPECT_EQ(edges[2], kFrameWidth - CStatusBar::kGripWidth - Width("Long detail"));
    EXPECT_EQ(edges[2] - edges[1], 1) << "an empty piece is one pixel wide";
    EXPECT_EQ(edges[1] - edges[0], Width("A"));
}

TEST_F(StatusBarTest, ResizeKeepsTheWidthsAndFollowsTheFrame)
{
    bar.SetText("Ready\tLn 1, Col 1");
    metrics.clientWidth = 500;
    bar.Resize();
    // The detail keeps its width, so the first pane alone gives up the 300 pixels.
    EXPECT_EQ(panes.Parts(), (std::vector<int>{500 - CStatusBar::kGripWidth - Width("Ln 1, Col 1"), -1}));

    bar.SetText("Ready");
    metrics.clientWidth = 300;
    bar.Resize();
    EXPECT_EQ(panes.Parts(), std::vector<int>{-1}) << "one pane needs no new layout";
}

TEST_F(StatusBarTest, AtMostTenPanes)
{
    bar.SetText("0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11");
    EXPECT_EQ(panes.PartCount(), 10);
    // The tenth pane takes the rest of the text with its tabs, so pieces 10 and 11 are not lost.
    EXPECT_EQ(panes.PartText(9), "9\t10\t11");
}

TEST_F(StatusBarTest, EmptiedPanesShowNoOldText)
{
    bar.SetText("Reading\tLn 1, Col 1");
    bar.SetPaneText("", 0);
    EXPECT_EQ(panes.PartText(0), "");
    EXPECT_EQ(panes.PartText(1), "Ln 1, Col 1");
}

TEST(StatusBarPanes, PaneTextReplacesTheMainTextOrTheDetail)
{
    struct Case
    {
        const char* before;
        const char* text;
        int which;
        const char* after;
    };
    // Pane 0 is everything before the first tab and pane 1 everything after it, further pieces
    // included. An empty detail takes its tab away too, but an empty main text keeps the tab, or
    // the detail would slide into the main pane. Other pane numbers change nothing.
    const Case cases[] = {
        {"Ready", "Running", 0, "Running"},
        {"Ready\tLn 1", "Running", 0, "Running\tLn 1"},
        {"Ready", "Ln 2, Col 5", 1, "Ready\tLn 2, Col 5"},
        {"Ready\tLn 1\tx", "Ln 2", 1, "Ready\tLn 2"},
        {"Ready\tLn 1", "", 1, "Ready"},
        {"Ready", "", 1, "Ready"},
        {"Ready\tLn 1", "", 0, "\tLn 1"},
        {"Ready", "x", 7, "Ready"},
    };
    for (const Case& c : cases)
    {
        CStatusBar bar;
        bar.SetText(c.before);
        bar.SetPaneText(c.text, c.which);
        EXPECT_EQ(bar.Text(), c.after) << "'" << c.before << "' with '" << c.text << "' in " << c.which;
    }
}

TEST(StatusBarPanes, DetailTextSetClearedAndMainTextEmptied)
{
    CStatusBar& bar = GetStatusBar();
    bar.SetText("Ready");
    SetStatusDetailText(true, "Ln 4, Col 2");
    EXPECT_EQ(bar.Text(), "Ready\tLn 4, Col 2");
    // An empty text with true empties the main text and leaves the detail; removing the detail
    // takes false, which disregards the text given.
    SetStatusDetailText(true, "");
    EXPECT_EQ(bar.Text(), "\tLn 4, Col 2");
    SetStatusText("Done");
    EXPECT_EQ(bar.Text(), "Done\tLn 4, Col 2");
    SetStatusDetailText(false, "ignored");
    EXPECT_EQ(bar.Text(), "Done");
}
