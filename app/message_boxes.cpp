/*
 * Builds message and question boxes from integer codes and shows them through the toolkit. The two
 * Make functions only fill a request, so texts, icons and buttons can be checked without a window;
 * ShowMessage and AskQuestion add the parent and show it. AskQuestion translates the pressed
 * button with AnswerCodeOf, whereas ShowMessage returns a fixed code. The one piece of shared
 * state is the count of error messages, which ShowMessage raises.
 */
#include "app/message_boxes.h"

#include "app/app_state.h"
#include "toolkit/task_window.h"

#include <QApplication>

using toolkit::BoxButton;
using toolkit::BoxIcon;
using toolkit::BoxSound;
using toolkit::MessageBoxRequest;

namespace
{

const char* const kTitle = "Mirelta";

std::vector<BoxButton> ButtonsOfStyle(int style)
{
    // The low four bits choose the buttons. Style 0x13 leaves 3, so it gets Yes, No and Cancel;
    // style 0x34 leaves 4, which has no case and gets Yes and No from the default. The order in
    // each list matters, because the default button is an index into it.
    switch (style & 0x0F)
    {
    case kQuestionOkCancel:
        return {BoxButton::Ok, BoxButton::Cancel};
    case kQuestionAbortRetryIgnore:
        return {BoxButton::Abort, BoxButton::Retry, BoxButton::Ignore};
    case kQuestionYesNoCancel:
        return {BoxButton::Yes, BoxButton::No, BoxButton::Cancel};
    case kQuestionRetryCancel:
        return {BoxButton::Retry, BoxButton::Cancel};
    default:
        return {BoxButton::Yes, BoxButton::No};
    }
}

void SetIconOfStyle(MessageBoxRequest& request, int style)
{
    // Bits 4 to 7 choose the icon and the matching sound: 0x13 leaves 0x10, the stop icon.
    // kQuestionIconQuestion has no case and shares the default with styles that carry no icon
    // bits.
    switch (style & 0xF0)
    {
    case kQuestionIconStop:
        request.icon = BoxIcon::Error;
        request.sound = BoxSound::Error;
        break;
    case kQuestionIconExclamation:
        request.icon = BoxIcon::Warning;
        request.sound = BoxSound::Warning;
        break;
    case kQuestionIconInformation:
        request.icon = BoxIcon::Information;
        request.sound = BoxSound::Information;
        break;
    default:
        request.icon = BoxIcon::Question;
        request.sound = BoxSound::Question;
        break;
    }
}

// Counted for CountErrorMessagesShown.
unsigned long g_errorMessagesShown = 0;

} // namespace

MessageBoxRequest MakeMessageRequest(const std::string& text, int kind)
{
    MessageBoxRequest request;
    request.text = text;
    // The plain title stands unless the warning or error case below replaces it.
    request.title = kTitle;
    request.buttons = {BoxButton::Ok};
    switch (kind)
    {
    case kMessageInformation:
        request.icon = BoxIcon::Information;
        request.sound = BoxSound::Information;
        break;
    case kMessageWarning:
        request.title = "Mirelta - Warning";
        request.icon = BoxIcon::Warning;
        request.sound = BoxSound::Warning;
        break;
    case kMessageError:
        request.title = "Mirelta - Error";
        request.icon = BoxIcon::Error;
        request.sound = BoxSound::Error;
        break;
    case kMessageQuiet:
        request.icon = BoxIcon::Information;
        request.sound = BoxSound::None;
        break;
    default:
        request.icon = BoxIcon::None;
        request.sound = BoxSound::Default;
        break;
    }
    return request;
}

MessageBoxRequest MakeQuestionRequest(const std::string& text, int style, int defaultButton)
{
    MessageBoxRequest request;
    request.text = text;
    request.title = kTitle;
    request.buttons = ButtonsOfStyle(style);
    SetIconOfStyle(request, style);
    // The caller counts buttons from 1 and the request from 0. Every button set has at least two
    // entries, so 2 needs no size check, but 3 does: with Yes and No it falls back to index 0.
    if (defaultButton == 2)
        request.defaultButton = 1;
    else if (defaultButton == 3 && request.buttons.size() == 3)
        request.defaultButton = 2;
    else
        request.defaultButton = 0;
    return request;
}

int AnswerCodeOf(BoxButton button)
{
    switch (button)
    {
    case BoxButton::Ok:
        return kAnswerOk;
    case BoxButton::Cancel:
        return kAnswerCancel;
    case BoxButton::Abort:
        return kAnswerAbort;
    case BoxButton::Retry:
        return kAnswerRetry;
    case BoxButton::Ignore:
        return kAnswerIgnore;
    case BoxButton::Yes:
        return kAnswerYes;
    case BoxButton::No:
        return kAnswerNo;
    }
    // Reached only by a value that is none of the buttons above.
    return kAnswerUnknown;
}

unsigned long CountErrorMessagesShown()
{
    return g_errorMessagesShown;
}

int ShowMessage(const std::string& text, int kind, toolkit::Window* parent)
{
    // Counted before the box is shown, so the count already includes a box that is still open.
    // Questions with the stop icon are not counted.
    if (kind == kMessageError)
        ++g_errorMessagesShown;
    MessageBoxRequest request = MakeMessageRequest(text, kind);
    request.parent = parent != nullptr ? parent : GetMainWindow();
    toolkit::ShowMessageBox(request);
    // This code is not from the AnswerCode set, where 1 means kAnswerRetry and OK is 6, so the two
    // results must not be compared with each other's constants.
    return kMessageBoxOk;
}

int AskQuestion(const std::string& text, int style, int defaultButton, toolkit::Window* parent)
{
    MessageBoxRequest request = MakeQuestionRequest(text, style, defaultButton);
    request.parent = parent != nullptr ? parent : GetMainWindow();
    return AnswerCodeOf(toolkit::ShowMessageBox(request));
}

// The code is left unnamed because every value gives the same beep.
void PlayMessageBeep(int)
{
    QApplication::beep();
}
