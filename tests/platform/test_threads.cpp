/*
 * Exercises the event, the thread that starts suspended and the core count with real threads and
 * short sleeps. Checks that something has not happened first pause briefly, so that a wrong
 * wake-up has time to show, while the timed waits meant to succeed get 10 s, so that a slow
 * machine does not fail them. What a thread writes is either atomic or read after that thread was
 * joined.
 */
#include "platform/manual_reset_event.h"
#include "platform/suspended_thread.h"
#include "platform/usable_cores.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using platform::ManualResetEvent;
using platform::SuspendedThread;

TEST(ManualResetEvent, StaysSetUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(0ms));
    event.Set();
    EXPECT_TRUE(event.WaitFor(0ms));
    // The second wait shows that a successful wait does not use up the signal.
    EXPECT_TRUE(event.WaitFor(0ms));
    // Has no time limit: if the waits above had cleared the event, the test would hang here.
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_TRUE(ManualResetEvent(true).WaitFor(0ms));
}

TEST(ManualResetEvent, WaitGivesUpAfterItsTimeout)
{
    ManualResetEvent event;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.WaitFor(80ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 80ms);
}

TEST(ManualResetEvent, SetReleasesEveryWaiter)
{
    ManualResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back(
            [&]
            {
                // The limit keeps a lost wake-up from hanging the joins below; such a waiter gives
                // up and the count stays under 4.
                if (event.WaitFor(10s))
                    ++released;
            });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(released.load(), 0);
    event.Set();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 4);
}

TEST(SuspendedThread, RunsOnlyAfterResumeAndOnlyOnce)
{
    std::atomic<int> runs{0};
    SuspendedThread thread;
    EXPECT_EQ(thread.GetState(), SuspendedThread::State::NotCreated);
    // The first run returns 40 + 1 = 41 and a second would return 42, so the exit code also tells
    // how often the function ran.
    ASSERT_TRUE(thread.Create([&runs] { return 40 + ++runs; }));
    EXPECT_FALSE(thread.Create([] { return 0; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(thread.GetState(), SuspendedThread::State::Suspended);
    EXPECT_FALSE(thread.ExitCode().has_value());

    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.Resume());
    thread.Join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(thread.GetState(), SuspendedThread::State::Finished);
    EXPECT_EQ(thread.ExitCode(), 41);
}

TEST(SuspendedThread, JoinWaitsForTheFunction)
{
    // Declared before the thread and so destroyed after it, since the function waits on it by
    // reference.
    ManualResetEvent release;
    SuspendedThread thread;
    ASSERT_TRUE(thread.Create(
        [&release]
        {
            release.Wait();
            return 3;
        }));
    ASSERT_TRUE(thread.Resume());
    // A join that times out leaves the thread joinable; it is joined again below.
    EXPECT_FALSE(thread.JoinFor(50ms));
    EXPECT_EQ(thread.GetState(), SuspendedThread::State::Running);
    release.Set();
    EXPECT_TRUE(thread.JoinFor(10s));
    EXPECT_EQ(thread.ExitCode(), 3);
}

TEST(SuspendedThread, NeverResumedThreadEndsWithoutRunning)
{
    std::atomic<bool> ran{false};
    {
        // The inner block destroys the thread while it is still suspended, before the flag is
        // checked.
        SuspendedThread thread;
        ASSERT_TRUE(thread.Create(
            [&ran]
            {
                ran = true;
                return 0;
            }));
        EXPECT_FALSE(thread.JoinFor(20ms));
    }
    EXPECT_FALSE(ran.load());
}

TEST(SuspendedThread, JobsRunOneAtATimeInTheirOrder)
{
    // The way the R job queue uses it: all workers exist first, each is resumed and waited for.
    std::vector<int> order;
    std::vector<std::unique_ptr<SuspendedThread>> workers;
    for (int i = 0; i < 3; ++i)
    {
        workers.push_back(std::make_unique<SuspendedThread>());
        ASSERT_TRUE(workers.back()->Create(
            [&order, i]
            {
                order.push_back(i);
                return i * 10;
            }));
    }
    // Counts down with an unsigned index: the test comes before the decrement, so the body sees 2,
    // 1, 0 and the loop ends without wrapping.
    for (size_t i = workers.size(); i-- > 0;)
    {
        ASSERT_TRUE(workers[i]->Resume());
        // Joining before the next resume keeps the unlocked push_back calls from overlapping.
        workers[i]->Join();
        EXPECT_EQ(workers[i]->ExitCode(), static_cast<int>(i) * 10);
    }
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

// The cores a piece of work may use follow the process's CPU affinity and the caller's bound.
TEST(Usable_Cores, FollowTheAffinityAndTheBound)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const auto allowed = static_cast<std::size_t>(CPU_COUNT(&saved));
    // A cpu_set_t holds 1024 CPUs, so this bound cannot lower the count.
    EXPECT_EQ(platform::UsableCores(1024), allowed);
    EXPECT_EQ(platform::UsableCores(1), 1u);
    EXPECT_EQ(platform::UsableCores(0), 1u);

    // Narrowed to one core, as a container or taskset would.
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t narrowed = platform::UsableCores(8);
    // The saved mask goes back before the result is checked, so that later tests do not run on one
    // core.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(narrowed, 1u);
}

} // namespace
