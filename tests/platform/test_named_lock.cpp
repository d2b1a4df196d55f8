/*
 * Checks that a named lock excludes other processes as well as other lock objects of the same
 * process, and that a lock name turns into one harmless file name. The tests across processes fork
 * children that build their own NamedLock from the same name, and use signals between parent and
 * child to fix who acts first. Lock files go to the user's runtime folder, so each test that takes
 * a lock creates its IsolatedUserFolders before anything else.
 */
#include "platform/named_lock.h"
#include "platform/special_folders.h"
#include "tests/platform/forked_child.h"
#include "tests/platform/scratch_environment.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace platform
{
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// LockStatus. A failed comparison then prints "TimedOut" rather than a number.
void PrintTo(LockStatus status, std::ostream* out)
{
    // Indexed by the enumerator's value: the order must match LockStatus, and a new status needs a
    // name here or the index runs past the end.
    static const char* const kNames[] = {"Acquired", "TimedOut", "Failed"};
    *out << kNames[static_cast<int>(status)];
}
} // namespace platform

using platform::LockStatus;
using platform::NamedLock;

namespace
{

struct LockNameCase
{
    std::string name;
    std::string fileName;
};

void PrintTo(const LockNameCase& testCase, std::ostream* out)
{
    *out << testing::PrintToString(testCase.name);
}

class LockFileNameTest : public testing::TestWithParam<LockNameCase>
{
};

TEST_P(LockFileNameTest, IsASafeFileNameOfItsOwn)
{
    EXPECT_EQ(platform::LockFileName(GetParam().name), GetParam().fileName);
}

// A dot is byte 2E and a slash 2F, so "../" becomes "%2E%2E%2F" and can no longer lead out of the
// folder. The empty name gives an empty result, not ".lock".
INSTANTIATE_TEST_SUITE_P(
    Names, LockFileNameTest,
    testing::Values(LockNameCase{"QuarNelFaultIncrementer", "QuarNelFaultIncrementer.lock"},
                    LockNameCase{"MutexOnQXStartup1.7", "MutexOnQXStartup1%2E7.lock"},
                    LockNameCase{"..", "%2E%2E.lock"},
                    LockNameCase{"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.lock"},
                    LockNameCase{"a\\b c", "a%5Cb%20c.lock"},
                    // '%' is escaped too, so a name that looks escaped cannot meet another name's file.
                    LockNameCase{"a%2F", "a%252F.lock"}, LockNameCase{"", ""}));

// A missing or empty file counts as 0, so a read that slipped in between truncation and writing
// would restart the count and show up in the final total.
int ReadCounter(const std::string& path)
{
    std::ifstream in(path);
    int value = 0;
    in >> value;
    return value;
}

void WriteCounter(const std::string& path, int value)
{
    // The temporary stream is flushed and closed at the end of this statement, so the new value is
    // in the file before the caller unlocks.
    std::ofstream(path, std::ios::trunc) << value;
}

// Each child waits for the start signal, then increments the counter file `rounds` times under the
// lock. The pause between reading and writing makes lost updates near certain without the lock.
int IncrementUnderLock(const test_support::ProcessSignal& start, const std::string& counterPath, int rounds)
{
    // Each failing step has its own exit code, which the parent sees in its comparison with 0.
    if (!start.Wait())
        return 2;
    NamedLock lock("counter test");
    for (int round = 0; round < rounds; ++round)
    {
        // The other child pauses about 200 microseconds per round while holding the lock, so ten
        // seconds run out only when something is stuck.
        if (lock.Lock(10000) != LockStatus::Acquired)
            return 3;
        const int value = ReadCounter(counterPath);
        ::usleep(200);
        WriteCounter(counterPath, value + 1);
        lock.Unlock();
    }
    return 0;
}

TEST(NamedLock, TwoProcessesIncrementingUnderTheLockLoseNoUpdate)
{
    test_support::IsolatedUserFolders folders;
    const std::string counterPath = folders.scratch() / "counter";
    WriteCounter(counterPath, 0);

    const test_support::ProcessSignal start;
    const pid_t first = test_support::ForkChild([&] { return IncrementUnderLock(start, counterPath, 100); });
    const pid_t second = test_support::ForkChild([&] { return IncrementUnderLock(start, counterPath, 100); });
    // Signalled once for each child, and only after both forks, so neither runs through its rounds
    // before the other exists.
    start.Signal();
    start.Signal();

    EXPECT_EQ(test_support::WaitForChild(first), 0);
    EXPECT_EQ(test_support::WaitForChild(second), 0);
    // Two children with 100 rounds each make 200; an update lost to the other child would leave
    // less.
    EXPECT_EQ(ReadCounter(counterPath), 200);
}

TEST(NamedLock, WaitTimesOutWhileAnotherProcessHoldsItAndEndsWhenTheHolderDies)
{
    test_support::IsolatedUserFolders folders;
    const test_support::ProcessSignal held;
    const test_support::ProcessSignal never;
    const pid_t holder = test_support::ForkChild(
        [&]
        {
            NamedLock lock("held elsewhere");
            if (lock.Lock(0) != LockStatus::Acquired)
                return 3;
            held.Signal();
            never.Wait(); // until killed
            return 0;
        });
    // Without this the parent could take the lock first, and the child would leave with code 3.
    ASSERT_TRUE(held.Wait());

    NamedLock lock("held elsewhere");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.Lock(100), LockStatus::TimedOut);
    // Only the lower bound is checked, since a busy machine may wake the waiter late.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.Lock(0), LockStatus::TimedOut);

    // A holder that crashes never unlocks; the kernel releases the lock with its files.
    ::kill(holder, SIGKILL);
    // A death by signal is reported as 128 plus its number, here 128 + 9 = 137. Waiting for it
    // also makes sure the holder is gone before the next attempt.
    EXPECT_EQ(test_support::WaitForChild(holder), 128 + SIGKILL);
    EXPECT_EQ(lock.Lock(1000), LockStatus::Acquired);
}

// Locks that belong to the process, such as POSIX record locks, would let both objects in; this
// test demands exclusion between objects.
TEST(NamedLock, TwoLocksOfOneProcessExcludeEachOther)
{
    test_support::IsolatedUserFolders folders;
    NamedLock first("shared");
    NamedLock second("shared");
    NamedLock other("other");
    ASSERT_EQ(first.Lock(0), LockStatus::Acquired);
    EXPECT_EQ(first.Lock(0), LockStatus::Acquired) << "a held lock is held";
    EXPECT_EQ(second.Lock(20), LockStatus::TimedOut);
    EXPECT_EQ(other.Lock(0), LockStatus::Acquired);
    // The lock was requested twice but one Unlock frees it: repeated calls are not counted.
    first.Unlock();
    EXPECT_EQ(second.Lock(0), LockStatus::Acquired);
    {
        const platform::ScopedLock<NamedLock> scoped(first, 0);
        EXPECT_EQ(scoped.status(), LockStatus::TimedOut);
    }
    second.Unlock();
    {
        const platform::ScopedLock<NamedLock> scoped(first, 0);
        EXPECT_TRUE(scoped.locked());
        EXPECT_EQ(second.Lock(0), LockStatus::TimedOut);
    }
    EXPECT_EQ(second.Lock(0), LockStatus::Acquired) << "the scoped lock released at the end of its scope";
}

TEST(NamedLock, LockFileLivesInTheRuntimeFolder)
{
    test_support::IsolatedUserFolders folders;
    NamedLock lock("MutexOnQXStartup1.7");
    ASSERT_EQ(lock.Lock(0), LockStatus::Acquired);
    EXPECT_TRUE(std::filesystem::exists(platform::RuntimeFolder() + "/MutexOnQXStartup1%2E7.lock"));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // runtime folder lies inside the scratch folder.
    EXPECT_EQ(platform::RuntimeFolder().rfind(folders.scratch().path(), 0), 0u);
}

TEST(NamedLock, UnusableNamesAndFilesFail)
{
    test_support::IsolatedUserFolders folders;
    NamedLock unnamed("");
    EXPECT_EQ(unnamed.Lock(0), LockStatus::Failed);
    EXPECT_FALSE(unnamed.error().empty());

    // With ".lock" this makes 305 characters, beyond the 255 bytes that common Linux file systems
    // allow for a name.
    NamedLock tooLong(std::string(300, 'x'));
    EXPECT_EQ(tooLong.Lock(0), LockStatus::Failed);
    EXPECT_NE(tooLong.error().find("too long"), std::string::npos) << tooLong.error();

    platform::FileLock missingFolder(folders.scratch() / "no/such/folder.lock");
    EXPECT_EQ(missingFolder.Lock(0), LockStatus::Failed);
    EXPECT_NE(missingFolder.error().find("no/such/folder.lock"), std::string::npos) << missingFolder.error();
}

} // namespace
