#include "toolkit/application.h"

#include <QApplication>
#include <QScreen>
#include <clocale>

namespace toolkit
{

Application::Application(int& argc, char** argv, const std::string& name)
{
    // The HTML view shares its rendering context with the widgets; Qt wants this said first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    m_application = std::make_unique<QApplication>(argc, argv);
    ResetNumericLocale();
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application()
{
    // Windows destroyed late are deleted through the event loop, which no longer runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Application::Run()
{
    return QApplication::exec();
}

void Application::Quit(int exitCode)
{
    QCoreApplication::exit(exitCode);
}

void Application::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Application::ScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 0;
}

int Application::ScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

void ResetNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace toolkit
