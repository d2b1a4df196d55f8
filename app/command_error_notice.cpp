/*
 * Builds the notice in code and shows it without blocking. The kind picks both the icon and the
 * sentence, and the handler passed in receives the dialog's events, so what the buttons do is
 * decided by the caller.
 */
#include "app/command_error_notice.h"

#include "app/app_state.h"
#include "toolkit/dialog.h"
#include "toolkit/task_window.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const char* CommandErrorText(int kind)
{
    return kind == 1 ? "Errors have occurred in the Quarnel commands."
                     : "Warnings have occurred in the Quarnel commands.";
}

toolkit::Dialog* MakeCommandErrorNotice(int kind, toolkit::EventHandler handler)
{
    // The main window becomes the parent; it is null when no task window is recorded.
    auto* notice = new toolkit::Dialog("Mirelta - Command Error", std::move(handler), GetMainWindow());
    QDialog* box = notice->Box();
    auto* icon = new QLabel;
    const QStyle::StandardPixmap picture =
        kind == 1 ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
    icon->setPixmap(QApplication::style()->standardIcon(picture).pixmap(32, 32));
    notice->AttachControl(kNoticeIconId, icon);
    auto* text = new QLabel(CommandErrorText(kind));
    notice->AttachControl(kNoticeTextId, text);
    auto* detail = new QLabel("Please view the Ouput for details.");
    auto* output = new QPushButton("&Output");
    notice->AttachControl(kNoticeOutputButton, output);
    auto* close = new QPushButton("&Close");
    notice->AttachControl(kNoticeCloseButton, close);
    // Enter presses Output unless another button has the focus.
    output->setDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(text);
    texts->addWidget(detail);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(output);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Sent only after the controls are attached and laid out, so a handler can find them by id in
    // its create event.
    notice->SendCreate();
    box->setModal(false);
    box->show();
    // show() returns at once, so the caller gets the notice while it is still open.
    return notice;
}
