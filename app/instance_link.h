#pragma once

// One running instance per user and engine version: the single-instance lock, the main window's
// message endpoint that other processes reach it by, and the hand-over of a second start's
// command line to the running instance.

#include <memory>
#include <string>

namespace toolkit
{
class TaskWindow;
}

// The names the main window is found by: its class "Quarnel Client <major>.<minor>" and its
// title "Mirelta".
std::string MainWindowClassName();
inline constexpr const char* kMainWindowTitle = "Mirelta";

// True when another instance holds the lock "MutexOnQXStartup<major>.<minor>". The first
// instance keeps the lock until the process ends; a lock that cannot be had at all counts as no
// other instance.
bool IsAnotherInstanceRunning();
// Gives the lock up (for tests that play both instances).
void ReleaseInstanceLock();

// Serves the main window's endpoint from the event loop. Only processes of the same user are
// heard. Posted messages 1125 and 1126 reach the window's hook when they come from the engine
// server (ShellParts::IsEngineServerProcess); other posted messages are dropped. A data message
// with the code 1132 is a second start's command line; other data messages reach the hook as
// engine data (kMessageCopyData with the sender's process id and the code), and the engine link
// checks their sender.
// The endpoint opens before the window's create event runs the start-up, so that an engine server
// that the start-up greets or starts (a project on the command line sends scripts while it opens)
// can connect back at once. A second start's command line that comes before the start-up is over
// is kept and handed on once StartUpOver is called.
class FrameEndpoint
{
public:
    FrameEndpoint();
    ~FrameEndpoint();
    FrameEndpoint(const FrameEndpoint&) = delete;
    FrameEndpoint& operator=(const FrameEndpoint&) = delete;

    // False with Error() when the endpoint cannot be made.
    bool Open(toolkit::TaskWindow& frame);
    // The start-up is over: command lines kept meanwhile reach the window from the event loop,
    // and later ones at once.
    void StartUpOver();
    void Close();
    const std::string& Error() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The main window's endpoint of the program.
FrameEndpoint& MainWindowEndpoint();

// The second start: hands its arguments (the text after the program name; empty for none) to the
// running instance's main window, which comes to the front and opens what they name. The running
// instance may still be starting (its endpoint may not be there yet, or it takes the command line
// only once its start-up is over), so its window is looked for as long as it holds the
// single-instance lock (at most five minutes). False when it ended, or never listened,
// before the hand-over.
bool HandOverToRunningInstance(const std::string& arguments);
