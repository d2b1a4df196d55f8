/*
 * Builds a message from its number and two integers; size, data and files keep their defaults.
 */
#include "toolkit/native_message.h"

namespace toolkit
{

NativeMessage MakeNativeMessage(int message, long wParam, long lParam)
{
    NativeMessage result;
    result.message = message;
    result.wParam = wParam;
    result.lParam = lParam;
    return result;
}

} // namespace toolkit
