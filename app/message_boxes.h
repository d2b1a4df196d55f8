#pragma once

// The program's message box and question box, with their fixed titles, icons, sounds and answer
// codes. Both run through the toolkit's modal host (toolkit/modal_host.h), so tests can answer.

#include "toolkit/modal_host.h"

#include <string>

namespace toolkit
{
class Window;
}

// Kinds of ShowMessage.
enum MessageKind : int
{
    kMessageInformation = 0, // "Mirelta", information icon, information sound
    kMessageWarning = 1,     // "Mirelta - Warning", exclamation icon and sound
    kMessageError = 2,       // "Mirelta - Error", stop icon and sound
    kMessageQuiet = 3,       // "Mirelta", information icon, no sound
    // any other kind: "Mirelta", no icon, the default sound
};

// Styles of AskQuestion: buttons in the low four bits, the icon in bits 4 to 7.
enum QuestionStyle : int
{
    kQuestionOkCancel = 1,
    kQuestionAbortRetryIgnore = 2,
    kQuestionYesNoCancel = 3,
    kQuestionYesNo = 4, // also every value without a button set of its own
    kQuestionRetryCancel = 5,
    kQuestionIconStop = 0x10,
    kQuestionIconQuestion = 0x20,
    kQuestionIconExclamation = 0x30,
    kQuestionIconInformation = 0x40,
};

// Answer codes of AskQuestion.
enum AnswerCode : int
{
    kAnswerAbort = 0,
    kAnswerRetry = 1,
    kAnswerIgnore = 2,
    kAnswerCancel = 3,
    kAnswerOk = 6,
    kAnswerYes = 7,
    kAnswerNo = 8,
    kAnswerUnknown = -1,
};

// What ShowMessage returns: the box has only its OK button.
inline constexpr int kMessageBoxOk = 1;

// The box requests, without showing anything.
toolkit::MessageBoxRequest MakeMessageRequest(const std::string& text, int kind);
// A default button of 2 makes the second button the default; 3 makes the third the default for
// the three-button styles; anything else leaves the first.
toolkit::MessageBoxRequest MakeQuestionRequest(const std::string& text, int style, int defaultButton);
int AnswerCodeOf(toolkit::BoxButton button);

// A parent of null means the main window.
int ShowMessage(const std::string& text, int kind, toolkit::Window* parent = nullptr);
int AskQuestion(const std::string& text, int style, int defaultButton, toolkit::Window* parent = nullptr);

// How many error boxes (kMessageError) ShowMessage has shown since the program started. A run
// that shows one has not completed (app/run_pages.h).
unsigned long CountErrorMessagesShown();

// Sounds a beep: 1 information, 2 question, 4 exclamation, 5 stop, anything else the default.
// The toolkit has one system beep for all of them.
void PlayMessageBeep(int code);
