#pragma once

// Messages that reach the task window's native hook before the toolkit handles them: what the
// frame's own events become (size, focus, tool bar commands, dropped files, the end of the
// session) and what other processes send to the frame's message endpoint. The numbers are the
// ones the program's message tables use.

#include <string>
#include <vector>

namespace toolkit
{

enum NativeMessageNumber : int
{
    kMessageSize = 0x0005,
    kMessageSetFocus = 0x0007,
    kMessageEndSession = 0x0016,
    kMessageCopyData = 0x004A,
    kMessageCommand = 0x0111,
    kMessageDropFiles = 0x0233,
};

struct NativeMessage
{
    int message = 0;
    long wParam = 0; // command id, or the first integer of a posted message
    long lParam = 0; // the second integer of a posted message
    int width = 0;   // size messages: the new client size
    int height = 0;
    std::string data;               // data messages: the bytes carried
    std::vector<std::string> files; // dropped files, in the order of the drop
};

NativeMessage MakeNativeMessage(int message, long wParam = 0, long lParam = 0);

} // namespace toolkit
