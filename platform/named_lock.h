#pragma once

// Locks that several processes of one user take by name, with a bounded wait. A lock is an
// exclusive flock on a lock file; the kernel drops it when its holder closes the file or dies, so a
// crashed holder never leaves a lock behind. Lock files are never deleted: deleting one while
// another process waits on it would let two holders lock two different files of the same name.

#include <string>

namespace platform
{

enum class LockStatus
{
    Acquired,
    TimedOut, // another holder kept the lock for the whole wait
    Failed,   // the lock file cannot be had; error() says why
};

// An exclusive lock on one file. Separate FileLock objects exclude each other even inside one
// process, whichever threads use them. Not copyable; the destructor releases the lock.
class FileLock
{
public:
    explicit FileLock(std::string lockFilePath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits at most timeoutMs milliseconds (0: one try, negative counts as 0) for the lock; the
    // lock file is created with mode 0600 when it is missing. Locking a lock this object already
    // holds succeeds at once; one Unlock releases it.
    LockStatus Lock(int timeoutMs);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

    const std::string& path() const { return m_path; }
    // What made the last Lock fail; empty after a success or a time-out.
    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
    int m_fd = -1;
};

// The lock file name of a lock name: the name with every byte other than ASCII letters, digits,
// '_' and '-' written as %XX, then ".lock". Different names give different files, and no name
// gives a separator, "." or "..". The empty name gives the empty text (no lock file).
std::string LockFileName(const std::string& lockName);

// A lock known by name to every process of the user: its file is LockFileName(name) in
// RuntimeFolder(). Lock reports Failed when the name is empty, when its file name is longer than a
// file name may be, or when the runtime folder cannot be had.
class NamedLock
{
public:
    explicit NamedLock(const std::string& lockName);

    LockStatus Lock(int timeoutMs);
    void Unlock() { m_lock.Unlock(); }
    bool IsLocked() const { return m_lock.IsLocked(); }
    const std::string& error() const { return m_error.empty() ? m_lock.error() : m_error; }

private:
    std::string m_error; // set while m_lock is made, so it comes first
    FileLock m_lock;
};

// Takes a lock for one scope; check locked() (or status()) before touching what it guards.
template <typename Lockable> class ScopedLock
{
public:
    ScopedLock(Lockable& lock, int timeoutMs) : m_lock(lock), m_status(lock.Lock(timeoutMs)) {}
    ~ScopedLock()
    {
        if (m_status == LockStatus::Acquired)
            m_lock.Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    LockStatus status() const { return m_status; }
    bool locked() const { return m_status == LockStatus::Acquired; }

private:
    Lockable& m_lock;
    LockStatus m_status;
};

} // namespace platform
