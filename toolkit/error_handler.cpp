/*
 * Installs a Qt message handler that packs each message into a ToolkitError, gives it to the
 * program's handler and then passes the original on to the Qt handler that was there before.
 */
#include "toolkit/error_handler.h"

#include <QString>
#include <QtGlobal>

namespace toolkit
{
namespace
{

ErrorHandler& InstalledHandler()
{
    static ErrorHandler handler;
    return handler;
}

QtMessageHandler g_qtHandler = nullptr;

ErrorSeverity SeverityOf(QtMsgType type)
{
    switch (type)
    {
    case QtCriticalMsg:
        return ErrorSeverity::Error;
    case QtFatalMsg:
        return ErrorSeverity::Fatal;
    default:
        return ErrorSeverity::Warning;
    }
}

// Qt can leave the context strings null, and building a std::string from null is undefined.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

void RouteMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    ToolkitError error;
    error.severity = SeverityOf(type);
    error.message = text.toStdString();
    error.category = TextOrEmpty(context.category);
    error.function = TextOrEmpty(context.function);
    error.file = TextOrEmpty(context.file);
    error.line = context.line;
    if (InstalledHandler())
        InstalledHandler()(error);
    if (g_qtHandler != nullptr)
        g_qtHandler(type, context, text);
}

} // namespace

void InstallErrorHandler(ErrorHandler handler)
{
    InstalledHandler() = std::move(handler);
    if (InstalledHandler())
    {
        QtMessageHandler previous = qInstallMessageHandler(RouteMessage);
        // On a second install the previous handler is RouteMessage itself; storing it would make
        // RouteMessage call itself without end.
        if (previous != RouteMessage)
            g_qtHandler = previous;
    }
    else
    {
        qInstallMessageHandler(g_qtHandler);
    }
}

} // namespace toolkit
