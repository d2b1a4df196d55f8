#include "app/instance_link.h"

#include "app/main_frame_hook.h"
#include "app/shell_parts.h"
#include "core/format_string.h"
#include "engine/engine_windows.h"
#include "engine/server_watch.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_server.h"
#include "platform/named_lock.h"
#include "toolkit/fd_watcher.h"
#include "toolkit/task_window.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace
{

// The running instance opens its endpoint at the end of its start-up, which may hold a box that
// waits for the user; the hand-over waits as long as that instance lives, up to this limit.
constexpr auto kFindEndpointFor = std::chrono::minutes(5);
constexpr auto kFindEndpointStep = std::chrono::milliseconds(100);
constexpr auto kHandOverTimeout = std::chrono::milliseconds(1000);

std::unique_ptr<platform::NamedLock> g_instanceLock;

std::string InstanceLockName()
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    GetEngineServerVersion(&major, &minor);
    return FormatString("MutexOnQXStartup%ld.%ld", static_cast<long>(major), static_cast<long>(minor));
}

// The running instance holds the lock for as long as its process lives.
bool RunningInstanceLives()
{
    platform::NamedLock lock(InstanceLockName());
    if (lock.Lock(0) != platform::LockStatus::Acquired)
        return true;
    lock.Unlock();
    return false;
}

} // namespace

std::string MainWindowClassName()
{
    return MakeVersionedName("Quarnel Client");
}

bool IsAnotherInstanceRunning()
{
    if (g_instanceLock && g_instanceLock->IsLocked())
        return false;
    g_instanceLock = std::make_unique<platform::NamedLock>(InstanceLockName());
    return g_instanceLock->Lock(0) == platform::LockStatus::TimedOut;
}

void ReleaseInstanceLock()
{
    g_instanceLock.reset();
}

struct FrameEndpoint::State
{
    platform::EndpointServer server;
    QPointer<toolkit::TaskWindow> frame;
    std::unique_ptr<toolkit::FdWatcher> listenerWatcher;
    std::map<int, std::unique_ptr<toolkit::FdWatcher>> connectionWatchers;
    QTimer serverWatch;
    std::string error;
    // A second start's command lines that came while the start-up was still running.
    bool startingUp = true;
    std::vector<toolkit::NativeMessage> keptCommandLines;

    State() : server(Handlers()) {}

    platform::EndpointHandlers Handlers()
    {
        platform::EndpointHandlers handlers;
        handlers.onMessage = [this](const platform::EndpointPeer& sender, uint32_t message, int64_t wParam,
                                    int64_t lParam) -> int64_t
        {
            // Only the engine server posts to the frame, and only these two messages; anything
            // else another process posts (a tool bar command, the end of the session) is dropped.
            const bool fromServer = Parts().IsEngineServerProcess(static_cast<long>(sender.processId));
            if (!fromServer || (message != kMessageServerReady && message != kMessageServerOutputFile))
                return 0;
            return Deliver(toolkit::MakeNativeMessage(static_cast<int>(message), static_cast<long>(wParam),
                                                      static_cast<long>(lParam)));
        };
        handlers.onData = [this](const platform::EndpointPeer& sender, uint64_t code,
                                 std::string_view bytes) -> int64_t
        {
            toolkit::NativeMessage message;
            if (code == kMessageForwardedCommandLine)
            {
                message.message = kMessageForwardedCommandLine;
                if (startingUp)
                {
                    // Opening it now would open a project in the middle of the start-up's own.
                    message.data = std::string(bytes);
                    keptCommandLines.push_back(std::move(message));
                    return 1;
                }
            }
            else
            {
                message.message = toolkit::kMessageCopyData;
                message.wParam = static_cast<long>(sender.processId);
                message.lParam = static_cast<long>(code);
            }
            message.data = std::string(bytes);
            return Deliver(message);
        };
        return handlers;
    }

    int64_t Deliver(const toolkit::NativeMessage& message)
    {
        if (!frame || !toolkit::IsValidWindow(frame.data()))
            return 0;
        return frame->DeliverNativeMessage(message);
    }

    void Watch(int fd, bool watched)
    {
        if (!watched)
        {
            connectionWatchers.erase(fd);
            // The engine server's connection may have gone with its process: looked at once the
            // endpoint has finished with the connection.
            QTimer::singleShot(0, [] { Parts().WatchEngineServer(); });
            return;
        }
        connectionWatchers[fd] =
            std::make_unique<toolkit::FdWatcher>(fd, [this, fd] { server.OnConnectionReadable(fd); });
    }
};

FrameEndpoint::FrameEndpoint() : m_state(std::make_unique<State>()) {}

FrameEndpoint::~FrameEndpoint()
{
    Close();
}

bool FrameEndpoint::Open(toolkit::TaskWindow& frame)
{
    State& state = *m_state;
    state.frame = &frame;
    state.startingUp = true;
    state.keptCommandLines.clear();
    state.server.SetConnectionObserver([&state](int fd, bool watched) { state.Watch(fd, watched); });
    // The engine server is watched even without the endpoint: a server the program started can
    // then not connect back, and the watch says so.
    state.serverWatch.disconnect();
    QObject::connect(&state.serverWatch, &QTimer::timeout, [] { Parts().WatchEngineServer(); });
    state.serverWatch.start(static_cast<int>(kEngineServerWatchInterval.count()));
    if (!state.server.Listen(MainWindowClassName(), kMainWindowTitle))
    {
        state.error = state.server.Error();
        return false;
    }
    state.listenerWatcher = std::make_unique<toolkit::FdWatcher>(state.server.ListeningFd(), [&state]
                                                                 { state.server.OnListenerReadable(); });
    return true;
}

void FrameEndpoint::StartUpOver()
{
    State& state = *m_state;
    state.startingUp = false;
    std::vector<toolkit::NativeMessage> kept = std::move(state.keptCommandLines);
    state.keptCommandLines.clear();
    for (toolkit::NativeMessage& message : kept)
        QTimer::singleShot(0, &state.serverWatch,
                           [&state, message = std::move(message)] { state.Deliver(message); });
}

void FrameEndpoint::Close()
{
    if (!m_state)
        return;
    m_state->serverWatch.stop();
    m_state->listenerWatcher.reset();
    m_state->server.Close();
    m_state->connectionWatchers.clear();
}

const std::string& FrameEndpoint::Error() const
{
    return m_state->error.empty() ? m_state->server.Error() : m_state->error;
}

FrameEndpoint& MainWindowEndpoint()
{
    static FrameEndpoint endpoint;
    return endpoint;
}

bool HandOverToRunningInstance(const std::string& arguments)
{
    const std::string className = MainWindowClassName();
    const auto deadline = std::chrono::steady_clock::now() + kFindEndpointFor;
    for (;;)
    {
        if (const std::optional<std::string> path = platform::FindEndpoint(className, kMainWindowTitle))
        {
            platform::EndpointClient client;
            if (client.Connect(*path))
            {
                // The answer does not matter: the running instance reports its own failures,
                // and may keep a message box open longer than anyone should wait here.
                client.SendData(kMessageForwardedCommandLine, arguments, kHandOverTimeout);
                return true;
            }
        }
        if (!RunningInstanceLives() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kFindEndpointStep);
    }
}
