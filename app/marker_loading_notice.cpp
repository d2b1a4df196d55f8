#include "app/marker_loading_notice.h"

#include "app/app_state.h"
#include "app/message_boxes.h"
#include "engine/engine_requests.h"
#include "toolkit/dialog.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

// The notice's window and whether a close request may end it: a close from the window manager is
// honoured only once the timer or the engine's echo has made it closable.
toolkit::Dialog* g_notice = nullptr;
bool g_closable = false;
long g_timer = 0;
// The import waits for the engine's echo, which the user's closing of the notice does not change;
// a fault reported meanwhile has failed it.
bool g_importWaiting = false;
bool g_importFailed = false;

void EndNotice(toolkit::Dialog& notice)
{
    g_closable = true;
    if (g_timer != 0)
        notice.StopTimer(g_timer);
    g_timer = 0;
    toolkit::DestroyWindow(&notice);
}

long NoticeEvents(toolkit::Window* window, const toolkit::Event& event)
{
    auto& notice = static_cast<toolkit::Dialog&>(*window);
    switch (event.type)
    {
    case toolkit::EventType::Timer:
        // The data are not loaded yet: the notice stays, but the user may now close it, with the
        // Cancel button it shows from now on or the close box.
        g_closable = true;
        if (g_timer != 0)
            notice.StopTimer(g_timer);
        g_timer = 0;
        if (QWidget* cancel = notice.FindControl(kLoadingNoticeCancel))
            cancel->show();
        return 0;
    case toolkit::EventType::Control:
        if (event.controlId == kLoadingNoticeCancel && g_closable)
            toolkit::DestroyWindow(&notice);
        return 0;
    case toolkit::EventType::Close:
        if (g_closable)
            toolkit::DestroyWindow(&notice);
        return 0;
    case toolkit::EventType::Destroy:
        if (g_notice == &notice)
            g_notice = nullptr;
        g_timer = 0;
        return 0;
    default:
        return 1;
    }
}

} // namespace

void ShowLoadingNotice(bool mapGiven)
{
    SendStatusRequest("qld", mapGiven ? "0" : "1");
    g_importWaiting = true;
    g_importFailed = false;
    if (g_notice != nullptr)
        return;
    g_closable = false;
    auto* notice = new toolkit::Dialog("Mirelta", NoticeEvents, GetMainWindow());
    auto* icon = new QLabel;
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    notice->AttachControl(kLoadingNoticeIcon, icon);
    auto* text = new QLabel("Loading genotypic data.");
    notice->AttachControl(kLoadingNoticeText, text);
    auto* detail = new QLabel("Please wait...");
    notice->AttachControl(kLoadingNoticeDetail, detail);
    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(detail);
    auto* cancel = new QPushButton("Cancel");
    notice->AttachControl(kLoadingNoticeCancel, cancel);
    cancel->hide();
    auto* layout = new QHBoxLayout(notice->Box());
    layout->addWidget(icon);
    layout->addLayout(texts);
    layout->addWidget(cancel, 0, Qt::AlignBottom);
    notice->SendCreate();
    notice->Box()->setModal(false);
    notice->Box()->show();
    g_notice = notice;
    g_timer = notice->StartTimer(kLoadingNoticeMilliseconds);
}

void CloseLoadingNotice()
{
    g_importWaiting = false;
    g_importFailed = false;
    if (g_notice != nullptr)
        EndNotice(*g_notice);
}

void FailWaitingMarkerImport()
{
    if (!g_importWaiting || g_importFailed)
        return;
    // Marked before the box, whose own event loop may take the echo.
    g_importFailed = true;
    if (g_notice != nullptr)
        EndNotice(*g_notice);
    ShowMessage(kGenotypicDataNotLoadedText, kMessageError);
}

bool WaitingMarkerImportFailed()
{
    return g_importWaiting && g_importFailed;
}

toolkit::Dialog* GetLoadingNotice()
{
    return g_notice;
}
