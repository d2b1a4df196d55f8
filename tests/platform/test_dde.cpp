// DDE conversations over message endpoints: a client instance and a server in another thread,
// with what each transaction gives, the status codes of its failures, advise data and the ends
// of conversations.

#include "platform/dde_client.h"
#include "platform/dde_errors.h"
#include "platform/dde_server.h"
#include "scratch_environment.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using platform::DdeClient;
using platform::DdeServer;

// A server of one service serving in its own thread; work on it is queued to that thread.
class Server_Thread
{
public:
    // The service is registered before the thread starts, so a test can connect as soon as the
    // constructor returns, and "registered" needs no lock. The thread starts in the body, when
    // every member it uses exists.
    explicit Server_Thread(platform::DdeServerHandlers handlers, const char* service = "EXCEL")
        : m_server(std::move(handlers))
    {
        registered = m_server.Register(service);
        m_thread = std::thread(
            [this]
            {
                while (!m_stop)
                {
                    // Messages and queued tasks take turns on this one thread, so a task can use
                    // the server without a lock.
                    m_server.ProcessPending(5ms);
                    std::vector<std::function<void(DdeServer&)>> work;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        // The tasks are moved out under the lock and run after it is released. A
                        // slow task does not hold up Run, and a task may itself call Run without a
                        // deadlock.
                        work.swap(m_work);
                    }
                    for (auto& task : work)
                        task(m_server);
                }
            });
    }
    ~Server_Thread()
    {
        // The flag is read between rounds, so the current round finishes first; work queued after
        // its swap is not run. The join must come before the members go, because the thread uses
        // them.
        m_stop = true;
        m_thread.join();
    }

    // Only queues the task and returns before it has run, so a test has to wait for the effect it
    // expects.
    void Run(std::function<void(DdeServer&)> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(std::move(task));
    }

    bool registered = false;

private:
    DdeServer m_server;
    std::mutex m_mutex;
    std::vector<std::function<void(DdeServer&)>> m_work;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Handlers add lines on the server's thread while the test reads them on its own, hence the lock.
struct Server_Log
{
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
    // Gives a copy, so the caller can compare it after the lock is released.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
};

// The handlers keep a reference to the log and the pointer to the delay, so both must outlive the
// server. The tests get this by declaring the server after them.
platform::DdeServerHandlers Sheet_Handlers(Server_Log& log, std::atomic<int>* request_delay_ms = nullptr)
{
    platform::DdeServerHandlers handlers;
    handlers.onConnect = [](std::string_view topic)
    { return topic == "System" || topic == "[trial.xls]Sheet1"; };
    handlers.onRequest = [&log, request_delay_ms](std::string_view topic, std::string_view item,
                                                  uint32_t format) -> std::optional<std::string>
    {
        // Logged before the item is judged, so refused requests appear in the log as well.
        log.Add("request " + std::string(topic) + " " + std::string(item));
        // The sleep holds up the server's whole thread, including its other conversations and
        // queued tasks.
        if (request_delay_ms && *request_delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(request_delay_ms->load()));
        // 3 << 20 is 3145728 bytes.
        if (item == "Big")
            return std::string(3 << 20, 'x');
        // No value means the request is refused, which the client sees as DDE_NOT_PROCESSED.
        if (item != "R1C1:R2C2" || format != platform::CF_TEXT)
            return std::nullopt;
        // Tabs separate the cells and a line break ends each row, so this is a block of two rows
        // by two columns.
        return std::string("1\t2\r\n3\t4\r\n");
    };
    handlers.onExecute = [&log](std::string_view topic, std::string_view command)
    {
        // Read as a C string, so the logged text ends before the zero byte that the tests append
        // to each command.
        log.Add("execute " + std::string(topic) + " " + std::string(command.data()));
        // Accepts only commands that open something; "[Quit]" is logged and then refused.
        return command.starts_with("[Open(");
    };
    handlers.onPoke = [&log](std::string_view, std::string_view item, uint32_t, std::string_view data)
    {
        log.Add("poke " + std::string(item) + "=" + std::string(data));
        return true;
    };
    // The item alone decides; the format is ignored, so a loop can be started in a registered
    // format too.
    handlers.onAdviseStart = [](std::string_view, std::string_view item, uint32_t)
    { return item == "R1C1:R2C2"; };
    return handlers;
}

// Gives each test an initialized client whose callback records its events, and a log for the
// server's handlers. Each test starts the server itself, because some need a time without one.
class Dde_Conversations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(client.Initialize(
                      [this](const platform::DdeCallbackEvent& event)
                      {
                          events.push_back(event);
                          return platform::DDE_FACK;
                      }),
                  platform::DDE_NO_ERROR);
    }

    // Serves the client's endpoint until `count` callback calls came or the time ran out.
    void Await_Events(size_t count)
    {
        // The count is the total since the test began, as events are never cleared. Running out of
        // time is not reported here, so callers check the size before they index.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (events.size() < count && std::chrono::steady_clock::now() < deadline)
            client.ProcessPending(10ms);
    }

    // Comes before the client, so the environment is already redirected when the client is made
    // and is restored only after it has gone.
    test_support::IsolatedUserFolders folders;
    DdeClient client;
    std::vector<platform::DdeCallbackEvent> events;
    Server_Log log;
};

TEST(Dde_Errors, Codes_Give_Their_Report_Texts)
{
    // The blank at the front belongs to the text. Codes without a text of their own, here 0x4012
    // and 1, share the unknown one, while 0 gives an empty text.
    const std::pair<uint32_t, const char*> cases[] = {
        {0x4000, " Advise call timed out"},
        {0x4002, " Data call timed out"},
        {0x4003, " DDE DDL is not initialized"},
        {0x4009, " DDE call not processed by server"},
        {0x400A, " No DDE conversation established"},
        {0x400E, " DDE Server died"},
        {0x4011, " Could not find DDE queue"},
        {0x4012, " *Unknown Error Status*"},
        {1, " *Unknown Error Status*"},
        {0, ""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(platform::DdeErrorText(code), text) << code;
}

TEST(Dde_Errors, A_Format_Has_One_Number_In_Every_Letter_Case)
{
    const uint32_t format = platform::RegisterDdeFormat("XlTable");
    // 0xC000 to 0xFFFF is the range Windows uses for registered clipboard formats; predefined ones
    // such as CF_TEXT lie below it.
    EXPECT_GE(format, 0xC000u);
    EXPECT_LE(format, 0xFFFFu);
    EXPECT_EQ(platform::RegisterDdeFormat("XLTABLE"), format);
    EXPECT_NE(platform::RegisterDdeFormat("Biff8"), format);
    // 0 stands for no format, since it lies outside the range checked above.
    EXPECT_EQ(platform::RegisterDdeFormat(""), 0u);
}

TEST_F(Dde_Conversations, Transactions_Reach_The_Server_And_Give_Its_Answers)
{
    Server_Thread server(Sheet_Handlers(log));
    ASSERT_TRUE(server.registered);
    // Service names ignore letter case.
    const platform::DdeConversation topic = client.Connect("excel", "[trial.xls]Sheet1");
    ASSERT_NE(topic, 0u);
    EXPECT_EQ(client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "R1C1:R2C2", "", 2s),
              std::optional<std::string>("1\t2\r\n3\t4\r\n"));
    EXPECT_EQ(client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "R9C9", "", 2s),
              std::nullopt);
    EXPECT_EQ(client.LastError(), platform::DDE_NOT_PROCESSED);
    // A poke brings back no data, so success is an empty string and only a missing value means
    // failure.
    EXPECT_EQ(client.Transaction(topic, platform::XTYP_POKE, platform::CF_TEXT, "R1C1", "7", 2s),
              std::optional<std::string>(""));

    // Opened while the first conversation is still up: one client can hold several.
    const platform::DdeConversation system = client.Connect("EXCEL", "System");
    ASSERT_NE(system, 0u);
    // The zero byte is added separately because a std::string built from a literal stops at the
    // first one.
    EXPECT_TRUE(client.Transaction(system, platform::XTYP_EXECUTE, platform::CF_TEXT, "",
                                   std::string("[Open(\"/data/trial.xls\")]") + '\0', 2s));
    EXPECT_FALSE(client.Transaction(system, platform::XTYP_EXECUTE, platform::CF_TEXT, "",
                                    std::string("[Quit]") + '\0', 2s));
    EXPECT_EQ(client.LastError(), platform::DDE_NOT_PROCESSED);
    EXPECT_TRUE(client.Disconnect(system));
    // The first call ended the conversation, so its number no longer names anything.
    EXPECT_FALSE(client.Disconnect(system));
    // Refused transactions are listed too, and the order is that of the calls. Connecting leaves
    // no line.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"request [trial.xls]Sheet1 R1C1:R2C2",
                                                     "request [trial.xls]Sheet1 R9C9", "poke R1C1=7",
                                                     "execute System [Open(\"/data/trial.xls\")]",
                                                     "execute System [Quit]"}));
}

TEST_F(Dde_Conversations, An_Answer_Larger_Than_The_Socket_Buffer_Arrives_Whole)
{
    Server_Thread server(Sheet_Handlers(log));
    const platform::DdeConversation topic = client.Connect("EXCEL", "[trial.xls]Sheet1");
    ASSERT_NE(topic, 0u);
    // The answer has to cross in several pieces, which the client must join before the transaction
    // returns.
    const std::optional<std::string> big =
        client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "Big", "", 5s);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), size_t(3) << 20);
}

TEST_F(Dde_Conversations, Failures_Give_Their_Status_Codes)
{
    // No server of the service.
    EXPECT_EQ(client.Connect("QPW", "System"), 0u);
    EXPECT_EQ(client.LastError(), platform::DDE_NO_CONVERSATION);

    // Declared before the server, whose handler reads it through a pointer until its thread has
    // ended.
    std::atomic<int> delay{0};
    Server_Thread server(Sheet_Handlers(log, &delay));
    // A topic the server does not have.
    EXPECT_EQ(client.Connect("EXCEL", "[other.xls]Sheet1"), 0u);
    EXPECT_EQ(client.LastError(), platform::DDE_NO_CONVERSATION);
    // A conversation that is not one.
    EXPECT_FALSE(client.Transaction(12345, platform::XTYP_REQUEST, platform::CF_TEXT, "R1C1", "", 1s));
    EXPECT_EQ(client.LastError(), platform::DDE_NO_CONVERSATION);

    const platform::DdeConversation topic = client.Connect("EXCEL", "[trial.xls]Sheet1");
    ASSERT_NE(topic, 0u);
    // A transaction a client does not make.
    EXPECT_FALSE(client.Transaction(topic, platform::XTYP_ADVDATA, platform::CF_TEXT, "R1C1", "", 1s));
    EXPECT_EQ(client.LastError(), platform::DDE_INVALID_PARAMETER);
    // A server slower than the time-out.
    delay = 600;
    EXPECT_FALSE(
        client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "R1C1:R2C2", "", 100ms));
    EXPECT_EQ(client.LastError(), platform::DDE_DATA_TIMEOUT);
    // The handler is still asleep over the first request for roughly another 500 ms; the 2 s
    // allowed below cover that wait.
    delay = 0;
    // The late answer answers nobody; the next transaction gets its own.
    EXPECT_EQ(client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "R1C1:R2C2", "", 2s),
              std::optional<std::string>("1\t2\r\n3\t4\r\n"));

    // Never initialized. The service is running at this point, so the status comes from the
    // client's own state and not from a missing server.
    DdeClient uninitialised;
    EXPECT_EQ(uninitialised.Connect("EXCEL", "System"), 0u);
    EXPECT_EQ(uninitialised.LastError(), platform::DDE_NOT_INITIALIZED);
}

TEST_F(Dde_Conversations, Advise_Data_And_The_End_Reach_The_Callback)
{
    Server_Thread server(Sheet_Handlers(log));
    const platform::DdeConversation topic = client.Connect("EXCEL", "[trial.xls]Sheet1");
    ASSERT_NE(topic, 0u);
    const uint32_t xltable = platform::RegisterDdeFormat("XlTable");
    // The handler refuses R7C7, so only the second start leaves a loop behind.
    EXPECT_FALSE(
        client.Transaction(topic, platform::XTYP_ADVSTART | platform::XTYPF_ACKREQ, xltable, "R7C7", "", 2s));
    ASSERT_TRUE(client.Transaction(topic, platform::XTYP_ADVSTART | platform::XTYPF_ACKREQ, xltable,
                                   "R1C1:R2C2", "", 2s));

    // Runs on the server's thread, between two rounds of serving. The length 4 is needed because
    // the data holds zero bytes; without it the string would end after the first byte.
    server.Run(
        [](DdeServer& s)
        {
            for (const DdeServer::AdviseLoop& loop : s.AdviseLoops())
                s.Advise(loop, std::string("\x10\0\x04\0", 4));
        });
    Await_Events(1);
    // Stops the test when nothing came, before events[0] is read.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::XTYP_ADVDATA);
    EXPECT_EQ(events[0].conversation, topic);
    EXPECT_EQ(events[0].format, xltable);
    EXPECT_EQ(events[0].item, "R1C1:R2C2");
    EXPECT_EQ(events[0].data, std::string("\x10\0\x04\0", 4));

    // Once stopped, the loop sends nothing more.
    ASSERT_TRUE(client.Transaction(topic, platform::XTYP_ADVSTOP, xltable, "R1C1:R2C2", "", 2s));
    // -1 means the task has not run yet; 0 cannot serve for that, as it is the expected answer.
    std::atomic<int> loops{-1};
    server.Run([&loops](DdeServer& s) { loops = static_cast<int>(s.AdviseLoops().size()); });
    // The wait loop sits in a lambda called on the spot, so that its result can be asserted as one
    // expression.
    ASSERT_TRUE(
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (loops < 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            return loops >= 0;
        }());
    EXPECT_EQ(loops, 0);

    // The topic is written in another letter case than at the connect, and must still match.
    server.Run([](DdeServer& s) { s.DisconnectTopic("[TRIAL.XLS]Sheet1"); });
    // Two in total: the advise data from before and the disconnect. Data sent after the stop would
    // take the second place and fail the type check.
    Await_Events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].type, platform::XTYP_DISCONNECT);
    EXPECT_EQ(events[1].conversation, topic);
    EXPECT_FALSE(client.Transaction(topic, platform::XTYP_REQUEST, platform::CF_TEXT, "R1C1:R2C2", "", 1s));
    EXPECT_EQ(client.LastError(), platform::DDE_NO_CONVERSATION);
}

TEST_F(Dde_Conversations, A_Server_That_Goes_Away_Ends_Its_Conversations)
{
    // Declared outside the block because it is compared after the server has gone.
    platform::DdeConversation topic = 0;
    {
        // Destroyed at the end of the block without a call to DisconnectTopic, so the client must
        // learn of the end from the server's going away.
        Server_Thread server(Sheet_Handlers(log));
        topic = client.Connect("EXCEL", "[trial.xls]Sheet1");
        ASSERT_NE(topic, 0u);
    }
    Await_Events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::XTYP_DISCONNECT);
    EXPECT_EQ(events[0].conversation, topic);
}

} // namespace
