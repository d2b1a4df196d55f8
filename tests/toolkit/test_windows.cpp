/*
 * Runs the toolkit's windows on live Qt widgets and checks what reaches the code that owns them.
 * Most of the tests share a fixture that builds a frame window and logs its events; they then act
 * on the Qt side, by triggering actions, resizing, dropping files or raising signals, and read the
 * log. A native hook, where one is set, hears a message before the handler and can stop it by
 * answering 0. Effects that arrive through the event loop need a wait or a run of pending events
 * before they are checked. The last tests cover a self-drawn window, a descriptor watcher and the
 * Qt message handler without the frame.
 */
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/application.h"
#include "toolkit/document_window.h"
#include "toolkit/error_handler.h"
#include "toolkit/fd_watcher.h"
#include "toolkit/screenshot.h"
#include "toolkit/status_panes.h"
#include "toolkit/task_window.h"
#include "toolkit/tool_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QtGlobal>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace toolkit;
using testsupport::WaitUntil;

namespace
{

// Only 1002 has an accelerator statement; the Alt+F4 of 1016 is just part of its text.
const char* const kFrameMenus = R"(
menu "&File"
    item 1002 "&New Project...\tCtrl+N"
    item 1016 "E&xit\tAlt+F4"
end
accelerator 1002 Ctrl+N
)";

const char* const kDocumentMenus = R"(
menu "&Sheet"
    item 2001 "&Sort"
end
)";

// Records the events a window's handler received.
struct EventLog
{
    std::vector<Event> events;
    // The returned function keeps a pointer to this log, so the log must stay in place and outlive
    // the window that uses it. It answers 0 to every event, and Close does not destroy the window
    // with that answer.
    EventHandler Handler()
    {
        return [this](Window*, const Event& event)
        {
            events.push_back(event);
            return 0L;
        };
    }
    std::vector<EventType> Types() const
    {
        std::vector<EventType> types;
        for (const Event& event : events)
            types.push_back(event.type);
        return types;
    }
    int Count(EventType type) const
    {
        int count = 0;
        for (const Event& event : events)
            count += event.type == type ? 1 : 0;
        return count;
    }
    // Searches from the newest event backwards and gives null when there is none of that type. The
    // pointer leads into the vector, so it may dangle once another event is logged or the log is
    // cleared.
    const Event* Last(EventType type) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }
};

// Gives each test a fresh, shown frame whose events go to log. The frame is ended in TearDown,
// before the members are destroyed, so its handler never writes to a dead log.
class TaskWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new TaskWindow("Mirelta", ParseMenuResource(kFrameMenus), log.Handler());
        // Create is sent by hand, before the resize and Show, so it is the first event in the log.
        frame->SendCreate();
        frame->Frame()->resize(640, 480);
        frame->Show();
    }
    void TearDown() override
    {
        DestroyWindow(frame);
        // Lets work that the destruction left in the event loop finish before the next test
        // starts.
        Application::ProcessPendingEvents();
    }
    // Actions carry their id as object name. The result is null when the menus now in the bar have
    // no such item, which the tests use to see whose menus are shown.
    QAction* MenuAction(long id) const
    {
        return frame->Frame()->menuBar()->findChild<QAction*>(QString::number(id));
    }

    EventLog log;
    TaskWindow* frame = nullptr;
};

} // namespace

TEST_F(TaskWindowTest, MenuBarShowsTheTreeAndSendsCommandsWithTheirIds)
{
    EXPECT_EQ(log.events.front().type, EventType::Create);
    EXPECT_EQ(frame->Title(), "Mirelta");
    QAction* newProject = MenuAction(1002);
    ASSERT_NE(newProject, nullptr);
    EXPECT_EQ(newProject->text().toStdString(), "&New Project...\tCtrl+N");
    EXPECT_EQ(newProject->shortcut(), QKeySequence("Ctrl+N"));

    // trigger() runs the connected code at once, so the log can be read without waiting.
    newProject->trigger();
    const Event* command = log.Last(EventType::Command);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->tag, 1002);
}

TEST_F(TaskWindowTest, EnableAndCheckReachTheMenuBarAfterUpdate)
{
    // Both calls succeed as soon as the id is known, but they change the menu tree; the bar
    // follows with UpdateMenuBar. The action is looked up again for every check, so the test does
    // not depend on the update keeping the same objects.
    EXPECT_TRUE(frame->EnableMenuItem(1016, false));
    EXPECT_TRUE(frame->CheckMenuItem(1002, true));
    EXPECT_TRUE(MenuAction(1016)->isEnabled()) << "the bar changes only on UpdateMenuBar";
    frame->UpdateMenuBar();
    EXPECT_FALSE(MenuAction(1016)->isEnabled());
    EXPECT_TRUE(MenuAction(1002)->isChecked());

    // Qt toggles a checkable action when it is triggered, so the mark has to be put back to what
    // the tree says.
    MenuAction(1002)->trigger();
    EXPECT_TRUE(MenuAction(1002)->isChecked()) << "choosing an item must not toggle the tree's check mark";
    EXPECT_FALSE(frame->EnableMenuItem(4242, true));
}

TEST_F(TaskWindowTest, ActiveDocumentShowsItsOwnMenusAndReceivesTheirCommands)
{
    EventLog documentLog;
    auto* document = new DocumentWindow(*frame, "Sheet 1", new QLabel("cells"), documentLog.Handler(),
                                        ParseMenuResource(kDocumentMenus));
    document->SendCreate();
    document->Activate();
    // Activation may take effect only after events have run, so the test waits before it looks at
    // the menus.
    ASSERT_TRUE(WaitUntil([&] { return frame->ActiveDocument() == document; }));

    EXPECT_EQ(frame->MenuOwner(), document);
    // The document's menus replace those of the frame; they are not added to them.
    EXPECT_EQ(MenuAction(1002), nullptr);
    ASSERT_NE(MenuAction(2001), nullptr);
    MenuAction(2001)->trigger();
    ASSERT_NE(documentLog.Last(EventType::Command), nullptr);
    EXPECT_EQ(documentLog.Last(EventType::Command)->tag, 2001);
    // The command went to the document's handler alone and did not also reach the frame.
    EXPECT_EQ(log.Count(EventType::Command), 0);
    EXPECT_GE(documentLog.Count(EventType::Focus), 1);

    DestroyWindow(document);
    Application::ProcessPendingEvents();
    EXPECT_TRUE(frame->Documents().empty());
    EXPECT_EQ(frame->MenuOwner(), frame);
    EXPECT_NE(MenuAction(1002), nullptr) << "the frame's menus come back";
}

TEST_F(TaskWindowTest, DestroyingTheFrameDestroysItsDocumentsFirst)
{
    std::vector<std::string> destroyed;
    auto* document = new DocumentWindow(*frame, "Output", new QLabel("text"),
                                        [&](Window*, const Event& event)
                                        {
                                            if (event.type == EventType::Destroy)
                                                destroyed.push_back("document");
                                            return 0L;
                                        });
    // Replaces the logging handler of the fixture, so both windows write to one list and the order
    // between them can be compared.
    frame->SetHandler(
        [&](Window*, const Event& event)
        {
            if (event.type == EventType::Destroy)
                destroyed.push_back("frame");
            return 0L;
        });
    DestroyWindow(frame);
    // After the destruction both pointers are only handed to IsValidWindow; nothing is called
    // through them.
    EXPECT_FALSE(IsValidWindow(document));
    EXPECT_FALSE(IsValidWindow(frame));
    EXPECT_EQ(destroyed, (std::vector<std::string>{"document", "frame"}));
    Application::ProcessPendingEvents();
    frame = nullptr; // TearDown: DestroyWindow(nullptr) does nothing
}

TEST_F(TaskWindowTest, CloseRequestGoesToTheHandlerAndTheWindowStays)
{
    // The handler merely records the Close event, so the frame must still be valid and shown
    // afterwards. Ending the window takes a DestroyWindow call.
    frame->Frame()->close();
    EXPECT_EQ(log.Count(EventType::Close), 1);
    EXPECT_TRUE(IsValidWindow(frame));
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(TaskWindowTest, NativeHookSeesSizeFirstAndCanStopIt)
{
    std::vector<int> seen;
    // Captured by reference: 1 lets the message go on to the handler, and setting it to 0 later
    // stops it without a new hook.
    long answer = 1;
    frame->SetNativeHook(
        [&](TaskWindow*, const NativeMessage& message)
        {
            seen.push_back(message.message);
            return answer;
        });
    // Drops the events of SetUp, whose own resize would otherwise satisfy the wait below.
    log.events.clear();
    frame->Frame()->resize(700, 500);
    ASSERT_TRUE(WaitUntil([&] { return log.Count(EventType::Size) > 0; }));
    EXPECT_EQ(seen.front(), kMessageSize);
    EXPECT_EQ(log.Last(EventType::Size)->width, 700);

    answer = 0;
    log.events.clear();
    frame->Frame()->resize(720, 520);
    Application::ProcessPendingEvents();
    EXPECT_EQ(log.Count(EventType::Size), 0) << "a hook answering 0 stops the message";

    // The answer is still 0 here, so the one Size event that follows proves that the hook is no
    // longer asked.
    frame->RemoveNativeHook();
    frame->Frame()->resize(730, 530);
    Application::ProcessPendingEvents();
    EXPECT_EQ(log.Count(EventType::Size), 1);
}

TEST_F(TaskWindowTest, ToolBarButtonsAndDroppedFilesReachTheHook)
{
    std::vector<NativeMessage> seen;
    frame->SetNativeHook(
        [&](TaskWindow*, const NativeMessage& message)
        {
            seen.push_back(message);
            return 1L;
        });
    ToolBar* tools = frame->CreateToolBar();
    ASSERT_NE(tools, nullptr);
    // A frame has one tool bar: the second request gives null and leaves the first usable. In the
    // same way a button id can be added once, and an unknown id cannot be enabled.
    EXPECT_EQ(frame->CreateToolBar(), nullptr);
    EXPECT_TRUE(tools->AddButton(104, "Open Project", QIcon()));
    EXPECT_FALSE(tools->AddButton(104, "again", QIcon()));
    EXPECT_TRUE(tools->EnableButton(104, false));
    EXPECT_FALSE(tools->IsButtonEnabled(104));
    EXPECT_FALSE(tools->EnableButton(999, true));
    // The button is switched on again before it is triggered, so the command comes from an enabled
    // one.
    tools->EnableButton(104, true);
    tools->Bar()->findChild<QAction*>("104")->trigger();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, kMessageCommand);
    // A button press arrives as a command message with the button's id in wParam.
    EXPECT_EQ(seen.back().wParam, 104);

    frame->AcceptFileDrops(true);
    QMimeData mime;
    // The web address stands between two local files on purpose: it must be left out while the
    // files keep their order, and the space in the first name must survive.
    mime.setUrls({QUrl::fromLocalFile("/data/trial one.xml"), QUrl("https://example.org/x"),
                  QUrl::fromLocalFile("/data/b.xml")});
    // The events are built by hand and sent straight to the frame, a drag entering before the drop
    // as in a real one. They point to mime, which therefore has to live until both are delivered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Frame(), &drop);
    ASSERT_EQ(seen.back().message, kMessageDropFiles);
    EXPECT_EQ(seen.back().files, (std::vector<std::string>{"/data/trial one.xml", "/data/b.xml"}));

    QMimeData webOnly;
    webOnly.setUrls({QUrl("https://example.org/x")});
    QDragEnterEvent webEnter(QPoint(10, 10), Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    // Starts from not accepted, so an accepted event afterwards could only come from the frame.
    webEnter.ignore();
    QCoreApplication::sendEvent(frame->Frame(), &webEnter);
    EXPECT_FALSE(webEnter.isAccepted()) << "only local files can be dropped";
}

TEST_F(TaskWindowTest, TheEndOfTheSessionReachesTheHook)
{
    std::vector<int> seen;
    frame->SetNativeHook(
        [&](TaskWindow*, const NativeMessage& message)
        {
            if (message.message == kMessageEndSession)
                seen.push_back(message.message);
            return 0L; // handled: the test's event loop goes on
        });
    // The session manager's way, the terminal going away, and Ctrl+C in it.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    {
        // Cleared before each signal, so the count of one belongs to this signal and not to an
        // earlier one.
        seen.clear();
        ::raise(signal);
        // The hook is told from the event loop and not inside raise(), so the test has to wait for
        // it.
        ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); })) << signal;
        EXPECT_EQ(seen.size(), 1u) << signal;
        EXPECT_TRUE(IsValidWindow(frame)) << "signal " << signal << " did not end the process";
    }
}

TEST_F(TaskWindowTest, TimersSendTheirIdUntilStopped)
{
    const long id = frame->StartTimer(5);
    ASSERT_GT(id, 0);
    // Two events show that the timer repeats and does not fire just once.
    ASSERT_TRUE(WaitUntil([&] { return log.Count(EventType::Timer) >= 2; }));
    EXPECT_EQ(log.Last(EventType::Timer)->timerId, id);
    frame->StopTimer(id);
    // Events already under way when the timer stopped may still arrive here; the count is taken
    // after them.
    Application::ProcessPendingEvents();
    const int count = log.Count(EventType::Timer);
    // The condition is never true, so this just runs the event loop for the full time, in which a
    // live timer would be heard.
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(log.Count(EventType::Timer), count);
}

TEST_F(TaskWindowTest, StatusPanesLayOutByRightEdges)
{
    StatusPanes* panes = frame->CreateStatusBar();
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(frame->CreateStatusBar(), nullptr);
    EXPECT_GT(frame->StatusBarHeight(), 0);
    Application::ProcessPendingEvents();

    // The numbers are right edges, not widths, and -1 reaches to the end of the bar. So pane 0
    // covers 0 to 99 and pane 1 starts at 100.
    panes->SetParts({100, -1});
    EXPECT_TRUE(panes->SetPartText(0, "Ready"));
    EXPECT_TRUE(panes->SetPartText(1, "Ln 1, Col 1"));
    EXPECT_FALSE(panes->SetPartText(2, "no such pane"));
    EXPECT_EQ(panes->PartText(1), "Ln 1, Col 1");
    EXPECT_EQ(panes->PartRect(0).width(), 100);
    EXPECT_EQ(panes->PartRect(1).left(), 100);
    // QRect::right() is the last pixel inside the rectangle, one less than the edge; hence the
    // added 1.
    EXPECT_EQ(panes->PartRect(1).right() + 1, panes->width());
    EXPECT_GT(panes->TextWidth("Ln 1, Col 1"), panes->TextWidth("Ln"));

    panes->SetParts({});
    EXPECT_EQ(panes->Parts(), std::vector<int>{-1}) << "no parts means one pane over the whole bar";
    // The text of pane 0 survives the new layout.
    EXPECT_EQ(panes->PartText(0), "Ready");
}

TEST_F(TaskWindowTest, ScreenshotIsAPngFile)
{
    testsupport::TemporaryFolder folder;
    Application::ProcessPendingEvents();
    ASSERT_TRUE(SaveScreenshot(*frame, folder.File("frame.png")));
    QPixmap picture(QString::fromStdString(folder.File("frame.png")));
    EXPECT_EQ(picture.width(), frame->Frame()->width());
    // A folder that does not exist gives false rather than an exception, and it is not created.
    EXPECT_FALSE(SaveScreenshot(*frame, folder.File("missing/folder/frame.png")));
}

TEST(Window, AWindowThatDrawsItselfPaintsInItsUpdateEvents)
{
    int updates = 0;
    auto* window = new Window(new QWidget,
                              [&](Window*, const Event& event)
                              {
                                  // The painter is checked before use, so an Update event without
                                  // one is neither counted nor drawn.
                                  if (event.type == EventType::Update && event.painter != nullptr)
                                  {
                                      ++updates;
                                      event.painter->fillRect(0, 0, 10, 10, Qt::red);
                                  }
                                  return 0L;
                              });
    window->Widget()->resize(20, 20);
    window->SetDrawsItself(true);
    // grab() paints the widget into a pixmap although it was never shown, which is what brings the
    // Update event. The number of paints is left open, so the check asks for at least one.
    const QImage picture = window->Widget()->grab().toImage();
    EXPECT_GE(updates, 1);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    // The handler refers to the local counter, so the window has to go before the test returns.
    DestroyWindow(window);
    Application::ProcessPendingEvents();
}

TEST(FdWatcher, CallsBackFromTheEventLoopWhenDataArrives)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int calls = 0;
    {
        // The inner block ends the watcher before the descriptors are closed, so it never watches
        // a closed one.
        FdWatcher watcher(fds[0],
                          [&]
                          {
                              char byte;
                              // Takes one byte per call although two were written. Reaching two
                              // calls shows that the watcher calls again while unread data
                              // remains.
                              if (::read(fds[0], &byte, 1) == 1)
                                  ++calls;
                          });
        Application::ProcessPendingEvents();
        EXPECT_EQ(calls, 0);
        ASSERT_EQ(::write(fds[1], "xy", 2), 2);
        EXPECT_TRUE(WaitUntil([&] { return calls == 2; }));
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ErrorHandler, SeesQtMessagesWithTheirSeverity)
{
    std::vector<ToolkitError> seen;
    InstallErrorHandler([&](const ToolkitError& error) { seen.push_back(error); });
    qWarning("disk %d is slow", 3);
    qCritical("paint device lost");
    // The handler writes to the local vector, so it is removed before that goes out of scope; the
    // next warning must leave the count at 2.
    InstallErrorHandler(nullptr);
    qWarning("not seen");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].severity, ErrorSeverity::Warning);
    // The message arrives already formatted, with the 3 in place of %d.
    EXPECT_EQ(seen[0].message, "disk 3 is slow");
    EXPECT_EQ(seen[1].severity, ErrorSeverity::Error);
}
