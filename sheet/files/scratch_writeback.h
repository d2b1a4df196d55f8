#pragma once

// A large scratch file put on the disk while the rest of it is still being made. A save flushes
// its scratch file to the disk before the file replaces its target (FinishSafeSave); on the
// virtual disks we measure on, that flush costs about a millisecond a megabyte whenever it
// runs, and starting the disk's writing early (sync_file_range) did not shorten it. So the
// writer hands the bytes it has written to a thread of its own at every megabyte, which
// flushes them while the writer makes the next ones, and the commit's flush has only the last
// ones left (an R data file of 12 MB was saved in 21-27 ms instead of 30-34, one of 120 MB in
// 0.19-0.21 s instead of 0.29-0.32). The commit still flushes the whole file and checks it:
// this only moves work, the file is on the disk before its name leads to it as before.
//
// Use: Sent(n) after every n bytes handed to the stream; Finish() before the stream is closed,
// and a false result fails the save (errno says why). Small files never start the thread.

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

class Scratch_Writeback
{
public:
    explicit Scratch_Writeback(std::FILE* file) : m_file(file) {}
    ~Scratch_Writeback() { Stop(); }
    Scratch_Writeback(const Scratch_Writeback&) = delete;
    Scratch_Writeback& operator=(const Scratch_Writeback&) = delete;

    // Counts bytes handed to the stream; at every step the stream's buffer is emptied and the
    // thread asked to flush everything written so far. False once a flush of the thread has
    // failed: the save will fail, and the writer may stop early.
    bool Sent(std::size_t bytes);
    // Waits for the thread to end; false when a flush of it failed, with errno set. The
    // writeback can be used again afterwards.
    bool Finish();

    static constexpr std::size_t STEP = std::size_t{1} << 20;

private:
    void Request();
    void Run();
    // Ends the thread, leaving a flush that was asked for but not begun to the commit.
    void Stop();

    std::FILE* m_file;
    std::size_t m_unsent = 0;
    // The thread's own descriptor of the file (a duplicate), so that the file may be closed
    // whatever the thread is doing; -1 while no thread runs.
    int m_descriptor = -1;
    bool m_unavailable = false; // no thread or descriptor could be had: the commit does it all
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    int m_error = 0; // errno of the first flush that failed
};
