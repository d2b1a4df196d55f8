#pragma once

// The modeless Command Error notice (dialog 972, "Mirelta - Command Error") that an engine fault
// or warning brings up over the main window.

#include "toolkit/event.h"

namespace toolkit
{
class Dialog;
}

inline constexpr int kNoticeTextId = 1317;
inline constexpr int kNoticeIconId = 2187;
inline constexpr int kNoticeOutputButton = 3170;
inline constexpr int kNoticeCloseButton = 1;

// The text of the notice for kind 1 (errors) and any other kind (warnings).
const char* CommandErrorText(int kind);

// Makes and shows a new notice with the handler; the handler ends it with DestroyWindow.
toolkit::Dialog* MakeCommandErrorNotice(int kind, toolkit::EventHandler handler);
