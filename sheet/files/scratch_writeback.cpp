#include "sheet/files/scratch_writeback.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

bool Scratch_Writeback::Sent(std::size_t bytes)
{
    m_unsent += bytes;
    if (!m_file || m_unsent < STEP)
        return true;
    m_unsent = 0;
    // The bytes must be the system's before a flush can take them; a stream's error fails the
    // save when the stream is closed.
    if (std::fflush(m_file) == 0)
        Request();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error == 0;
}

void Scratch_Writeback::Request()
{
    if (m_unavailable)
        return;
    if (m_descriptor < 0)
    {
        m_descriptor = ::fcntl(::fileno(m_file), F_DUPFD_CLOEXEC, 0);
        if (m_descriptor < 0)
        {
            m_unavailable = true;
            return;
        }
        m_stopping = false;
        m_requested = true;
        try
        {
            m_thread = std::thread(&Scratch_Writeback::Run, this);
        }
        catch (const std::system_error&)
        {
            ::close(m_descriptor);
            m_descriptor = -1;
            m_unavailable = true;
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_one();
}

void Scratch_Writeback::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        lock.unlock();
        // A failure seen here is seen by no later flush of the file: it is kept for Finish.
        const int error = ::fdatasync(m_descriptor) == 0 ? 0 : errno;
        lock.lock();
        if (error != 0 && m_error == 0)
            m_error = error;
    }
}

void Scratch_Writeback::Stop()
{
    if (m_descriptor < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    ::close(m_descriptor);
    m_descriptor = -1;
    m_requested = false;
}

bool Scratch_Writeback::Finish()
{
    Stop();
    m_unsent = 0;
    if (m_error == 0)
        return true;
    errno = m_error;
    return false;
}
