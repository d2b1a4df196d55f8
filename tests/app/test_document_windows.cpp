// Cycling through the frame's document windows and fitting one to the client area.

#include "app/document_windows.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"
#include "toolkit/document_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace
{

// Titles stand in for windows here: Add makes one and brings it to the front, and Active tells
// which one has the focus, so each test gives its windows distinct titles.
class DocumentWindowsTest : public testsupport::MainWindowTest
{
protected:
    toolkit::DocumentWindow* Add(const std::string& title)
    {
        auto* window = new toolkit::DocumentWindow(*frame, title, new QWidget, nullptr);
        window->SubWindow()->resize(200, 150);
        window->Activate();
        // Pending events are handled before returning, so that the next Add or Active meets a
        // settled activation.
        toolkit::Application::ProcessPendingEvents();
        return window;
    }

    std::string Active() const
    {
        // Null when no subwindow is active, which reads as an empty title.
        QMdiSubWindow* active = frame->ClientArea()->activeSubWindow();
        return active != nullptr ? active->windowTitle().toStdString() : std::string();
    }
};

} // namespace

TEST_F(DocumentWindowsTest, CyclingBringsUpTheBottomMostOrSendsTheActiveDown)
{
    // Nothing to cycle through: nothing happens.
    EXPECT_EQ(CycleDocumentWindows(true), 1);
    EXPECT_EQ(CycleDocumentWindows(false), 1);

    Add("a");
    Add("b");
    Add("c");
    // From bottom to top the order is now a, b, c. Forward gives b, c, a, then c, a, b; backward
    // puts b below the others and leaves a on top.
    ASSERT_EQ(Active(), "c");
    // Forward brings the bottom-most window up.
    CycleDocumentWindows(true);
    EXPECT_EQ(Active(), "a");
    CycleDocumentWindows(true);
    EXPECT_EQ(Active(), "b");

    // Backward sends the active window down and gives the focus to the top-most other one.
    CycleDocumentWindows(false);
    EXPECT_EQ(Active(), "a");
}

TEST_F(DocumentWindowsTest, CyclingPassesOverHiddenAndMinimisedWindows)
{
    toolkit::DocumentWindow* a = Add("a");
    toolkit::DocumentWindow* b = Add("b");
    Add("c");
    Add("d");
    a->SubWindow()->showMinimized();
    b->SubWindow()->hide();
    // Minimising and hiding can move the activation, so d is made active explicitly; the list is
    // in creation order by default, so its last entry is d.
    frame->ClientArea()->setActiveSubWindow(frame->ClientArea()->subWindowList().back());
    toolkit::Application::ProcessPendingEvents();
    ASSERT_EQ(Active(), "d");
    // a and b lie lowest but are passed over, so c is the bottom-most candidate.
    CycleDocumentWindows(true);
    EXPECT_EQ(Active(), "c");
    CycleDocumentWindows(false);
    EXPECT_EQ(Active(), "d");
}

TEST_F(DocumentWindowsTest, AFittedWindowFillsTheClientArea)
{
    toolkit::DocumentWindow* a = Add("a");
    toolkit::DocumentWindow* b = Add("b");
    a->SubWindow()->showMinimized();
    b->Activate();
    ASSERT_EQ(Active(), "b");
    // With false the window is restored and resized while b keeps the focus; with true it is
    // activated as well.
    FitWindowToClient(a, false);
    EXPECT_FALSE(a->SubWindow()->isMinimized());
    EXPECT_EQ(a->SubWindow()->geometry(), frame->ClientArea()->viewport()->rect());
    EXPECT_EQ(Active(), "b");
    FitWindowToClient(a, true);
    EXPECT_EQ(Active(), "a");
}
