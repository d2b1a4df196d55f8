#pragma once

// What the GUI tests share: one toolkit application per test program (created before the first
// test runs), a modal host that answers boxes and dialogs from a script and records what was
// shown, and a temporary folder that removes itself.

#include "toolkit/file_dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/print_dialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{

// Answers message boxes with the queued buttons (Ok when the queue is empty) and runs dialogs
// through the queued functions (result 0 when none is queued); records every box request.
class RecordingModalHost : public toolkit::ModalHost
{
public:
    RecordingModalHost();
    ~RecordingModalHost() override;

    toolkit::BoxButton ShowMessageBox(const toolkit::MessageBoxRequest& request) override;
    int RunDialog(toolkit::Dialog& dialog) override;
    // Records the menu and chooses the queued item id (0, none, when nothing is queued).
    long TrackPopupMenu(const toolkit::PopupMenuRequest& request) override;
    // Records the request and answers through the queued function (cancelled when none is queued).
    bool RunPrintDialog(toolkit::PrintDialogRequest& request) override;
    // Records the request and answers through the queued function, which sees the chooser set
    // up as the user would and selects in it (cancelled when none is queued).
    bool RunFileDialog(QFileDialog& dialog, const toolkit::FileDialogRequest& request) override;

    void QueueAnswer(toolkit::BoxButton answer) { m_answers.push_back(answer); }
    void QueueDialog(std::function<int(toolkit::Dialog&)> run) { m_dialogs.push_back(std::move(run)); }
    // Runs while each box is open, before it is answered (a box that holds the program up).
    void OnBox(std::function<void(const toolkit::MessageBoxRequest&)> whileOpen)
    {
        m_onBox = std::move(whileOpen);
    }
    void QueueMenuChoice(long id) { m_menuChoices.push_back(id); }
    const std::vector<toolkit::PopupMenuRequest>& Menus() const { return m_menus; }
    void QueuePrintDialog(std::function<bool(toolkit::PrintDialogRequest&)> answer)
    {
        m_printDialogs.push_back(std::move(answer));
    }
    // The print dialogs as they were asked for, before they were answered.
    const std::vector<toolkit::PrintDialogRequest>& PrintDialogs() const { return m_printRequests; }

    void QueueFileDialog(std::function<bool(QFileDialog&, const toolkit::FileDialogRequest&)> answer)
    {
        m_fileDialogs.push_back(std::move(answer));
    }
    // The file and folder choosers as they were asked for.
    const std::vector<toolkit::FileDialogRequest>& FileDialogs() const { return m_fileRequests; }

    const std::vector<toolkit::MessageBoxRequest>& Boxes() const { return m_boxes; }
    std::vector<std::string> BoxTexts() const;
    void Clear() { m_boxes.clear(); }

private:
    std::deque<toolkit::BoxButton> m_answers;
    std::deque<std::function<int(toolkit::Dialog&)>> m_dialogs;
    std::vector<toolkit::MessageBoxRequest> m_boxes;
    std::function<void(const toolkit::MessageBoxRequest&)> m_onBox;
    std::deque<long> m_menuChoices;
    std::vector<toolkit::PopupMenuRequest> m_menus;
    std::deque<std::function<bool(toolkit::PrintDialogRequest&)>> m_printDialogs;
    std::vector<toolkit::PrintDialogRequest> m_printRequests;
    std::deque<std::function<bool(QFileDialog&, const toolkit::FileDialogRequest&)>> m_fileDialogs;
    std::vector<toolkit::FileDialogRequest> m_fileRequests;
};

// A fresh folder under the system temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

// The folder tests write pictures into, inside the build tree.
std::string ScreenshotFolder();

} // namespace testsupport
