#pragma once

// The toolkit's error callback: Qt's messages reach the program's handler with their severity.

#include <functional>
#include <string>

namespace toolkit
{

enum class ErrorSeverity : int
{
    Warning = 1, // Qt's debug, information and warning messages
    Error = 2,   // Qt's critical messages
    Fatal = 3,   // Qt's fatal messages; Qt ends the process when the handler returns
};

struct ToolkitError
{
    ErrorSeverity severity = ErrorSeverity::Warning;
    std::string message;
    std::string category;
    std::string function;
    std::string file;
    int line = 0;
};

using ErrorHandler = std::function<void(const ToolkitError& error)>;

// The handler sees every message first; warnings and errors then still go to Qt's own output
// (standard error). An empty handler puts Qt's handling back.
void InstallErrorHandler(ErrorHandler handler);

} // namespace toolkit
