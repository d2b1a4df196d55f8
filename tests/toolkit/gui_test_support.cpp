/*
 * Sets up the toolkit application around the whole test run and supplies the modal host, the wait
 * loop and the folders that tests lean on. A modal request made by the tested code reaches the
 * RecordingModalHost that is installed at the time, which takes the front entry of the matching
 * queue or falls back to a fixed reply. Nothing here blocks on a user, so a test queues its
 * answers before it triggers the request.
 */
#include "tests/toolkit/gui_test_support.h"

#include "toolkit/application.h"
#include "toolkit/dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace testsupport
{
namespace
{

// The application lives from before the first test to after the last.
class ToolkitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The test registration sets these; a test program started by hand gets them too.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        // Qt chooses its platform plugin while the application is constructed, so the variables
        // must be set before this. The 0 passed to setenv keeps a value that is already there.
        m_application = std::make_unique<toolkit::Application>(m_argc, m_argv, "Mirelta");
    }
    void TearDown() override { m_application.reset(); }

private:
    // Qt needs argc and argv to stay valid as long as the application lives, so they are members
    // declared ahead of it.
    int m_argc = 1;
    char m_name[16] = "mirelta-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<toolkit::Application> m_application;
};

// Registered during static initialisation, before main runs the tests. Google Test takes ownership
// of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

} // namespace

RecordingModalHost::RecordingModalHost()
{
    toolkit::InstallModalHost(this);
}

RecordingModalHost::~RecordingModalHost()
{
    // Sets the host to null and does not bring back an earlier one, so these objects are not meant
    // to nest.
    toolkit::InstallModalHost(nullptr);
}

toolkit::BoxButton RecordingModalHost::ShowMessageBox(const toolkit::MessageBoxRequest& request)
{
    m_boxes.push_back(request);
    // Runs before the queue is looked at, so an answer queued from inside the callback can still
    // serve this very box.
    if (m_onBox)
        m_onBox(request);
    if (m_answers.empty())
        return toolkit::BoxButton::Ok;
    const toolkit::BoxButton answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

int RecordingModalHost::RunDialog(toolkit::Dialog& dialog)
{
    if (m_dialogs.empty())
        return 0;
    // Taken off the queue before it runs, so the function may itself queue or open another dialog.
    auto run = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    return run(dialog);
}

bool RecordingModalHost::RunPrintDialog(toolkit::PrintDialogRequest& request)
{
    m_printRequests.push_back(request);
    if (m_printDialogs.empty())
        return false;
    auto answer = std::move(m_printDialogs.front());
    m_printDialogs.pop_front();
    return answer(request);
}

bool RecordingModalHost::RunFileDialog(QFileDialog& dialog, const toolkit::FileDialogRequest& request)
{
    m_fileRequests.push_back(request);
    if (m_fileDialogs.empty())
        return false;
    auto answer = std::move(m_fileDialogs.front());
    m_fileDialogs.pop_front();
    return answer(dialog, request);
}

long RecordingModalHost::TrackPopupMenu(const toolkit::PopupMenuRequest& request)
{
    m_menus.push_back(request);
    if (m_menuChoices.empty())
        return 0;
    const long id = m_menuChoices.front();
    m_menuChoices.pop_front();
    return id;
}

std::vector<std::string> RecordingModalHost::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mirelta-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so afterwards the pattern
    // holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The overload with an error code reports a failed removal there and does not throw from the
    // destructor.
    std::filesystem::remove_all(m_path, ignored);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        // Checked after the condition, so a condition that already holds gives true even with a
        // timeout of 0.
        if (timer.elapsed() > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

std::string ScreenshotFolder()
{
    const std::string folder = std::string(MIRELTA_BIN_DIR) + "/../screenshots";
    std::filesystem::create_directories(folder);
    return std::filesystem::weakly_canonical(folder).string();
}

} // namespace testsupport
