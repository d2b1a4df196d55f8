#pragma once

// The toolkit application: one per process, created before any window. It owns Qt's
// application object and the event loop.

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace toolkit
{

class Application
{
public:
    // Creates Qt's application. Qt sets the C library's locale from the environment as it
    // starts; numbers in files, scripts and engine text must never take a decimal comma, so the
    // numeric category goes back to "C" at once. argc and argv must outlive the application.
    Application(int& argc, char** argv, const std::string& name);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until Quit; returns the exit code given to Quit.
    static int Run();
    static void Quit(int exitCode = 0);
    // Handles the events that are waiting, then returns.
    static void ProcessPendingEvents();
    static int ScreenWidth();
    static int ScreenHeight();

private:
    std::unique_ptr<QApplication> m_application;
};

// Sets LC_NUMERIC to "C", leaving the other categories alone.
void ResetNumericLocale();

} // namespace toolkit
