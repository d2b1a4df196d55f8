/*
 * Turns a lock name into a file in the runtime folder and takes an exclusive flock on it, trying
 * again until the lock is granted or the deadline passes. NamedLock works out its path once, in
 * its constructor; an error found there makes each later Lock fail before any file is opened.
 * FileLock keeps the descriptor open while it holds the lock: m_fd at 0 or above is its only
 * record of holding.
 */
#include "platform/named_lock.h"

#include "platform/special_folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform
{
namespace
{

// flock has no timed form, so a wait polls. The pause starts short, so that an uncontended or
// quickly released lock costs little, and stays short enough that a waiter notices a release soon.
constexpr std::chrono::microseconds kFirstPause{100};
// Reached after five doublings: 100, 200, 400, 800, 1600, then 2000, as 3200 is cut to this limit.
constexpr std::chrono::microseconds kLongestPause{2000};

bool IsPlainNameByte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-';
}

} // namespace

FileLock::FileLock(std::string lockFilePath) : m_path(std::move(lockFilePath)) {}

FileLock::~FileLock()
{
    Unlock();
}

LockStatus FileLock::Lock(int timeoutMs)
{
    m_error.clear();
    // A second open would make a separate open file whose flock conflicts with our own, so this
    // object would wait for itself.
    if (m_fd >= 0)
        return LockStatus::Acquired;
    // O_CLOEXEC keeps a program we start from inheriting the descriptor and holding the lock on
    // after us.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        m_error = "Cannot open the lock file " + m_path + ": " + std::strerror(errno);
        return LockStatus::Failed;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::chrono::microseconds pause = kFirstPause;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            m_fd = fd;
            return LockStatus::Acquired;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
        {
            m_error = "Cannot lock " + m_path + ": " + std::strerror(errno);
            ::close(fd);
            return LockStatus::Failed;
        }
        const Clock::time_point now = Clock::now();
        // Checked after the try, so a timeout of 0 still makes one.
        if (now >= deadline)
        {
            ::close(fd);
            return LockStatus::TimedOut;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

void FileLock::Unlock()
{
    if (m_fd < 0)
        return;
    // Closing the only descriptor of the open file releases the flock.
    ::close(m_fd);
    m_fd = -1;
}

std::string LockFileName(const std::string& lockName)
{
    if (lockName.empty())
        return std::string();
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string fileName;
    for (const char character : lockName)
    {
        const auto byte = static_cast<unsigned char>(character);
        if (IsPlainNameByte(byte))
        {
            fileName += character;
            continue;
        }
        // '%' is escaped too, so no name can imitate an escape: "a/b" gives "a%2Fb.lock", while
        // "a%2Fb" gives "a%252Fb.lock".
        fileName += '%';
        fileName += kHexDigits[byte >> 4];
        fileName += kHexDigits[byte & 0x0F];
    }
    return fileName + ".lock";
}

namespace
{

std::string LockFilePathFor(const std::string& lockName, std::string& error)
{
    const std::string fileName = LockFileName(lockName);
    if (fileName.empty())
    {
        error = "A lock needs a name";
        return std::string();
    }
    // Measured after escaping, which can triple the length: 84 slashes become 252 bytes, 257 with
    // ".lock".
    if (fileName.size() > NAME_MAX)
    {
        error = "The lock name is too long: " + lockName;
        return std::string();
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty())
    {
        error = "There is no private runtime folder for the lock " + lockName;
        return std::string();
    }
    return folder + "/" + fileName;
}

} // namespace

NamedLock::NamedLock(const std::string& lockName) : m_lock(LockFilePathFor(lockName, m_error)) {}

LockStatus NamedLock::Lock(int timeoutMs)
{
    if (!m_error.empty())
        return LockStatus::Failed;
    return m_lock.Lock(timeoutMs);
}

} // namespace platform
