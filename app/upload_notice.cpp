#include "app/upload_notice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <thread>

std::optional<long> RunBehindUploadNotice(const std::function<long(const std::atomic<bool>& cancel)>& work)
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    long result = 0;
    std::exception_ptr failure;

    QProgressDialog notice(QString::fromUtf8(kUploadNoticeText), QStringLiteral("Cancel"), 0, 0, nullptr);
    notice.setObjectName(QString::fromUtf8(kUploadNoticeName));
    notice.setWindowTitle(QStringLiteral("Mirelta"));
    notice.setWindowModality(Qt::ApplicationModal);
    notice.setMinimumDuration(0);
    notice.setAutoClose(false);
    notice.setAutoReset(false);
    QObject::connect(&notice, &QProgressDialog::canceled,
                     [&cancel, &notice]
                     {
                         cancel = true;
                         // The worker ends within about a second; the notice says so meanwhile.
                         notice.setLabelText(QStringLiteral("Cancelling the upload..."));
                         notice.setCancelButton(nullptr);
                         notice.show();
                     });
    notice.show();

    std::thread worker(
        [&]
        {
            try
            {
                result = work(cancel);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            done = true;
            // Wakes the wait below.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        });
    // The window's events are handled here, also while the program is closing, when a nested
    // event loop would return at once.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
    const bool cancelled = cancel;
    // Closing the notice would count as a Cancel.
    QObject::disconnect(&notice, nullptr, nullptr, nullptr);
    notice.close();
    if (failure)
        std::rethrow_exception(failure);
    if (cancelled)
        return std::nullopt;
    return result;
}
