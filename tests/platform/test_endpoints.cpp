/*
 * Checks endpoints from the bottom up: file names made from a class and title, frames encoded to
 * bytes and parsed back, then servers and clients talking over real Unix sockets. Most socket
 * tests fork, with the server in one process and the client in the other, and report the child's
 * verdict through its exit code. Nothing serves in the background: a server in the test process
 * works only while the test calls ProcessPending, often through FinishChild, ClosedByServer or a
 * WaitUntil condition. Both processes find each other through XDG_RUNTIME_DIR, which the fixture
 * points at a folder of its own before any fork.
 */
#include "platform/endpoint_address.h"
#include "platform/endpoint_client.h"
#include "platform/endpoint_frame.h"
#include "platform/endpoint_server.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::EndpointClient;
using platform::EndpointHandlers;
using platform::EndpointPeer;
using platform::EndpointServer;

constexpr const char* kServerClass = "Quarnel Server 22.1";
constexpr const char* kServerTitle = "Quarnel Server";
// ServeUntilQuit swallows this number, so a test that uses it must not expect its own handler to
// see message 2.
constexpr uint32_t kQuit = 2;

using Message = std::tuple<uint32_t, int64_t, int64_t>;

// Bytes both processes can make, with zero bytes and every other byte value in them.
std::string TestBytes(size_t size)
{
    std::string bytes(size, '\0');
    // 7 shares no factor with 256, so the values pass through all 256 before repeating: byte 36 is
    // 252, byte 37 is 259 % 256 = 3. A block shorter than 256 bytes holds only part of them.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) % 256);
    return bytes;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. Tests rely on its side effects too: several conditions call
// ProcessPending, which makes this loop the one that drives the server.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Runs `body` in a forked child and gives its process id; the child ends with body's result and
// is killed by an alarm if it hangs.
pid_t RunInChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    // The child holds copies of the parent's objects, among them the fixture and any server
    // already listening. _exit skips their destructors and the exit handlers, so the child can't
    // remove the socket file or the folder that the parent still uses. A child killed by the alarm
    // has not exited normally, and FinishChild gives -1 for it.
    if (pid == 0)
    {
        ::alarm(20);
        ::_exit(body());
    }
    return pid;
}

// The exit code of a child, serving `server` while waiting when one is given; -1 when it did not
// end normally.
int FinishChild(pid_t pid, EndpointServer* server = nullptr)
{
    int status = 0;
    for (;;)
    {
        // With a server, WNOHANG makes waitpid give 0 while the child still runs, and the loop
        // goes on to serve it; blocking here would leave a child that waits for an answer stuck.
        // Without a server the call blocks until the child ends, so the ProcessPending below is
        // never reached with a null pointer.
        const pid_t done = ::waitpid(pid, &status, server != nullptr ? WNOHANG : 0);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        server->ProcessPending(10ms);
    }
}

// Serves an endpoint until a client posts kQuit; handlers see every other message.
int ServeUntilQuit(EndpointHandlers handlers)
{
    bool quit = false;
    // The caller's handler is copied out before the member is overwritten, and the wrapper holds
    // that copy by value. The wrapper must be in place before the server is built from `handlers`.
    auto onMessage = handlers.onMessage;
    handlers.onMessage = [&quit, onMessage](const EndpointPeer& peer, uint32_t message, int64_t w, int64_t l)
    {
        if (message == kQuit)
        {
            quit = true;
            // The cast makes both return statements give the same type, which a lambda with a
            // deduced return type requires.
            return int64_t(0);
        }
        // A test that cares only about data passes an empty message handler; calling an empty
        // std::function would throw, so such messages get 0.
        return onMessage ? onMessage(peer, message, w, l) : 0;
    };
    EndpointServer server(handlers);
    // 10 is kept apart from the 0 of a normal end, so that a failed Listen shows as such in the
    // exit code the test compares.
    if (!server.Listen(kServerClass, kServerTitle))
        return 10;
    while (!quit)
        server.ProcessPending(50ms);
    return 0;
}

// Looks the endpoint up and connects anew on each round, because the other process may not be
// listening yet, or may have gone between the two steps. After 10 seconds the client is returned
// unconnected, so callers test IsConnected first. The wait is shorter than the child's 20 second
// alarm, which leaves a child time to report the failure itself.
EndpointClient ConnectWhenListening(const char* className, const char* title)
{
    EndpointClient client;
    WaitUntil(
        [&]
        {
            const std::optional<std::string> path = platform::FindEndpoint(className, title);
            return path && client.Connect(*path);
        },
        10s);
    return client;
}

// Every test gets its own runtime folder, short enough for socket addresses.
class EndpointTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        m_base = "/tmp/mep-" + std::to_string(::getpid());
        fs::create_directories(m_base);
        // The old value is copied into a string before setenv, since the pointer from getenv need
        // not stay valid once the variable changes.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", m_base.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_base);
    }

    std::string m_base;
    // Empty means the variable was not set at all, in which case TearDown unsets it instead of
    // giving it an empty value.
    std::optional<std::string> m_oldRuntime;
};

TEST(EndpointAddress, FileNamesAreSafeBoundedAndDistinct)
{
    const std::string longTitle(3000, 'x');
    // The pairs are chosen to collide under simple schemes. The two \"../../etc\" titles differ
    // only in a slash against a space, which would become equal if each forbidden character were
    // replaced by the same one; the last two differ only after 3000 characters, which plain
    // cutting would lose. The explicit length 9 keeps the zero byte and the \"zero\" after it in
    // the string.
    const std::vector<std::pair<std::string, std::string>> names = {
        {kServerClass, kServerTitle},
        {kServerClass, "Quarnel Server 2"},
        {"Quarnel Client 22.1", "Mirelta"},
        {"../../etc", "a/b\\c\n\"'*?"},
        {"../../etc", "a b\\c\n\"'*?"},
        {std::string("with\0zero", 9), ""},
        {longTitle, longTitle},
        {longTitle, longTitle + "y"},
    };
    std::vector<std::string> files;
    for (const auto& [className, title] : names)
    {
        const std::string file = platform::EndpointFileName(className, title);
        EXPECT_LE(file.size(), platform::kMaxEndpointFileName) << file;
        EXPECT_EQ(file.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+."),
                  std::string::npos)
            << file;
        EXPECT_TRUE(file.starts_with(platform::EndpointClassPrefix(className))) << file;
        files.push_back(file);
    }
    // Sorting brings equal names next to each other, so one adjacent_find covers every pair.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());
    // One class name is the beginning of the other here, so a prefix without a clear end could mix
    // up the two classes.
    EXPECT_NE(platform::EndpointClassPrefix("Quarnel Server 22.1"),
              platform::EndpointClassPrefix("Quarnel Server 22.10"));
}

TEST(EndpointFrame, RoundTripsEveryKind)
{
    platform::EndpointFrame post;
    post.kind = platform::EndpointFrameKind::Post;
    // Extreme values show a field that is cut short or loses its sign: all 64 bits of the
    // sequence, all 32 of the message, the lowest int64_t and -1.
    post.sequence = 0xFFFFFFFFFFFFFFFFull;
    post.message = 0xFFFFFFFFu;
    post.wParam = std::numeric_limits<int64_t>::min();
    post.lParam = -1;
    platform::EndpointFrame data;
    data.kind = platform::EndpointFrameKind::Data;
    data.code = 9013;
    data.bytes = TestBytes(1000);
    platform::EndpointFrame reply;
    reply.kind = platform::EndpointFrameKind::Reply;
    reply.sequence = 5;
    reply.result = std::numeric_limits<int64_t>::max();
    platform::EndpointFrame answer;
    answer.kind = platform::EndpointFrameKind::Answer;
    answer.sequence = 6;
    answer.result = -2;
    answer.bytes = TestBytes(300);

    // The four frames are joined without gaps, as a stream socket may deliver them, so each parse
    // must report exactly how many bytes its own frame took.
    std::string stream;
    for (const auto* frame : {&post, &data, &reply, &answer})
        stream += *platform::EncodeEndpointFrame(*frame);
    std::vector<platform::EndpointFrame> read;
    for (std::string_view rest = stream; !rest.empty();)
    {
        platform::EndpointFrame frame;
        size_t size = 0;
        // The assertion leaves the test at the first frame that is not complete; otherwise a size
        // still at 0 would keep the loop on the same bytes for ever.
        ASSERT_EQ(platform::ParseEndpointFrame(rest, frame, size), platform::FrameParseResult::Complete);
        read.push_back(frame);
        rest.remove_prefix(size);
    }
    ASSERT_EQ(read.size(), 4u);
    // Only the fields that a kind carries are compared, so for the data frame the sequence is left
    // out.
    EXPECT_EQ(std::tie(read[0].kind, read[0].sequence, read[0].message, read[0].wParam, read[0].lParam),
              std::tie(post.kind, post.sequence, post.message, post.wParam, post.lParam));
    EXPECT_EQ(std::tie(read[1].kind, read[1].code, read[1].bytes),
              std::tie(data.kind, data.code, data.bytes));
    EXPECT_EQ(std::tie(read[2].kind, read[2].sequence, read[2].result),
              std::tie(reply.kind, reply.sequence, reply.result));
    EXPECT_EQ(std::tie(read[3].kind, read[3].sequence, read[3].result, read[3].bytes),
              std::tie(answer.kind, answer.sequence, answer.result, answer.bytes));

    // Every cut of a frame is incomplete, never misread.
    const std::string one = *platform::EncodeEndpointFrame(post);
    // The cuts run from no bytes at all, through the four bytes of the length, to one byte short
    // of the whole frame.
    for (size_t cut = 0; cut < one.size(); ++cut)
    {
        platform::EndpointFrame frame;
        size_t size = 0;
        EXPECT_EQ(platform::ParseEndpointFrame(std::string_view(one).substr(0, cut), frame, size),
                  platform::FrameParseResult::Incomplete)
            << cut;
    }

    platform::EndpointFrame tooLarge;
    tooLarge.kind = platform::EndpointFrameKind::Data;
    // One byte over the limit must give no frame at all, not a shortened one.
    tooLarge.bytes.resize(platform::MaxEndpointDataBytes() + 1);
    EXPECT_FALSE(platform::EncodeEndpointFrame(tooLarge).has_value());
}

// Puts the length in front, lowest byte first: 29 becomes 1D 00 00 00. The length is not checked
// against the body, so that a case can announce more bytes than it holds.
std::string LengthPrefixed(uint32_t length, std::string body)
{
    std::string frame;
    for (int i = 0; i < 4; ++i)
        frame += static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + body;
}

struct MalformedCase
{
    // Shown when a case fails, but also compared: MalformedFramesAreRecognised picks out \"reply
    // sent to a server\" by this text, so the two must be changed together.
    const char* name;
    std::string bytes;
};

std::vector<MalformedCase> MalformedFrames()
{
    const std::string sequence(8, '\0');
    const std::string messageFields(20, '\0');
    // The lengths count the kind byte and what follows it. A post or send takes 1 + 8 + 20 = 29,
    // the 20 being a 4-byte message and two 8-byte parameters, so 28 and 30 are off by one. Data
    // with 1 + 8 + 7 = 16 is one byte short of its 8-byte code. The two oversized lengths come
    // with almost no body and must be rejected on the length alone. Kind zero is built with a
    // count because the literal \"\\0\" would convert to an empty string.
    return {
        {"zero length", LengthPrefixed(0, "")},
        {"length beyond the maximum", LengthPrefixed(uint32_t(platform::kMaxEndpointFrameBody + 1), "\x01")},
        {"largest length field", std::string(4, '\xFF')},
        {"unknown kind", LengthPrefixed(29, "\x09" + sequence + messageFields)},
        {"kind zero", LengthPrefixed(29, std::string(1, '\0') + sequence + messageFields)},
        {"post too short", LengthPrefixed(28, "\x01" + sequence + messageFields.substr(1))},
        {"send too long", LengthPrefixed(30, "\x02" + sequence + messageFields + "x")},
        {"data without its code", LengthPrefixed(16, "\x03" + sequence + "1234567")},
        {"reply sent to a server", LengthPrefixed(17, "\x04" + sequence + sequence)},
    };
}

TEST(EndpointFrame, MalformedFramesAreRecognised)
{
    for (const MalformedCase& c : MalformedFrames())
    {
        platform::EndpointFrame frame;
        size_t size = 0;
        const platform::FrameParseResult result = platform::ParseEndpointFrame(c.bytes, frame, size);
        // A reply is well formed as a frame; the server refuses it for its direction.
        if (std::string(c.name) == "reply sent to a server")
            EXPECT_EQ(result, platform::FrameParseResult::Complete);
        else
            EXPECT_EQ(result, platform::FrameParseResult::Malformed) << c.name;
    }
}

TEST_F(EndpointTest, PostedAndSentMessagesArriveInOrderFromAnotherProcess)
{
    std::vector<Message> received;
    std::vector<pid_t> senders;
    EndpointServer server({[&](const EndpointPeer& peer, uint32_t message, int64_t w, int64_t l)
                           {
                               received.emplace_back(message, w, l);
                               senders.push_back(peer.processId);
                               // Only message 1025 gets a telling result: 7 * 100 + 3 = 703, which
                               // the child compares, so swapped or lost parameters would show.
                               return message == 1025 ? w * 100 + l : 0;
                           },
                           {}});
    ASSERT_TRUE(server.Listen("Quarnel Client 22.1", "Mirelta")) << server.Error();

    const int64_t big = std::numeric_limits<int64_t>::max();
    const pid_t child = RunInChild(
        [big]
        {
            EndpointClient client = ConnectWhenListening("Quarnel Client 22.1", "Mirelta");
            if (!client.IsConnected() || !client.Post(1029, 65537, 1) || !client.Post(1030, big, -7))
                return 1;
            return client.Send(1025, 7, 3, 10s) == 703 ? 0 : 2;
        });
    // Serving happens inside this call. The child ends only after its Send is answered, and the
    // two posts went out before it on the same connection, so all three messages are in `received`
    // by the time this returns.
    EXPECT_EQ(FinishChild(child, &server), 0);
    EXPECT_EQ(received, (std::vector<Message>{{1029, 65537, 1}, {1030, big, -7}, {1025, 7, 3}}));
    EXPECT_EQ(senders, std::vector<pid_t>(3, child));
}

TEST_F(EndpointTest, SentDataKeepsEveryByteAndReturnsTheResult)
{
    const pid_t child = RunInChild(
        []
        {
            return ServeUntilQuit({{},
                                   [](const EndpointPeer&, uint64_t code, std::string_view bytes)
                                   {
                                       // The pattern depends on the size alone, so the child can
                                       // rebuild what was sent without sharing memory. Code plus
                                       // size comes back as proof: 9013 and 300 bytes give 9313,
                                       // and an empty block gives 9013.
                                       const bool intact = bytes == TestBytes(bytes.size());
                                       return intact ? static_cast<int64_t>(code + bytes.size()) : -1;
                                   }});
        });
    EndpointClient client = ConnectWhenListening(kServerClass, kServerTitle);
    ASSERT_TRUE(client.IsConnected());
    EXPECT_EQ(client.PeerProcessId(), child);
    for (const size_t size : {size_t(0), size_t(1), size_t(300), size_t(3) << 20})
        EXPECT_EQ(client.SendData(9013, TestBytes(size), 10s), int64_t(9013 + size)) << size;
    // These 13 bytes, two zero bytes included, don't follow the pattern, so the handler answers
    // -1. That must arrive as a result and not be mistaken for a send that failed.
    EXPECT_EQ(client.SendData(5901, std::string("C:\\data\0tail\0", 13), 10s), -1);
    EXPECT_TRUE(client.Post(kQuit, 0, 0));
    EXPECT_EQ(FinishChild(child), 0);
}

TEST_F(EndpointTest, SendGivesUpWhenTheHandlerDoesNotAnswerInTime)
{
    const pid_t child = RunInChild(
        []
        {
            return ServeUntilQuit({[](const EndpointPeer&, uint32_t message, int64_t, int64_t)
                                   {
                                       if (message == 7)
                                           std::this_thread::sleep_for(700ms);
                                       return int64_t(message * 10);
                                   },
                                   {}});
        });
    EndpointClient client = ConnectWhenListening(kServerClass, kServerTitle);
    ASSERT_TRUE(client.IsConnected());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Send(7, 0, 0, 150ms).has_value());
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 150ms);
    // The handler sleeps for 700 ms, so returning before 650 ms shows that Send gave up by its own
    // timeout and did not wait for the answer.
    EXPECT_LT(waited, 650ms);
    // The late answer to message 7 must not be taken for the answer to message 8.
    EXPECT_EQ(client.Send(8, 0, 0, 10s), 80);
    EXPECT_TRUE(client.Post(kQuit, 0, 0));
    EXPECT_EQ(FinishChild(child), 0);
}

TEST_F(EndpointTest, PeerThatFailsTheCheckIsRefused)
{
    int handled = 0;
    std::vector<EndpointPeer> checked;
    EndpointServer server(
        {[&](const EndpointPeer&, uint32_t, int64_t, int64_t) { return int64_t(++handled); },
         [&](const EndpointPeer&, uint64_t, std::string_view) { return int64_t(++handled); }});
    // Tests run as one user: the check stands for "another user" by asking for a uid nobody has.
    server.SetPeerCheck(
        [&](const EndpointPeer& peer)
        {
            checked.push_back(peer);
            // The test's own user id can't equal itself plus one, so each peer in this test fails
            // the check.
            return peer.userId == ::geteuid() + 1;
        });
    ASSERT_TRUE(server.Listen(kServerClass, kServerTitle)) << server.Error();

    const pid_t child = RunInChild(
        []
        {
            EndpointClient client = ConnectWhenListening(kServerClass, kServerTitle);
            if (!client.IsConnected())
                return 1;
            const auto before = std::chrono::steady_clock::now();
            // The result is ignored: the post may be written before the server closes the
            // connection. What counts is that `handled` stays 0.
            client.Post(1, 2, 3);
            const bool refused = !client.SendData(9013, "text", 10s).has_value();
            // Refused means the connection was closed, not that the time ran out.
            return refused && std::chrono::steady_clock::now() - before < 5s ? 0 : 2;
        });
    EXPECT_EQ(FinishChild(child, &server), 0);
    EXPECT_EQ(handled, 0);
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.back().processId, child);
    EXPECT_EQ(checked.back().userId, ::geteuid());
    EXPECT_TRUE(server.ConnectionFds().empty());
}

// What a crashed server leaves behind: a socket file that nobody listens on.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Binding creates the file, and closing the descriptor does not remove it. The path must be
    // shorter than sun_path, so that the zeroed address still ends it with a zero byte.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Connects without EndpointClient, so a test can send bytes that are no valid frame, or half a
// frame. The caller closes the descriptor; -1 means that nothing accepts connections at the path.
int RawConnect(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server closed `fd`: a read gives the end of the stream (or a reset) in time.
bool ClosedByServer(int fd, EndpointServer& server)
{
    // 20000 microseconds is 20 ms. Without a receive limit, recv would block the thread that also
    // has to run the server. With 10 ms of serving, the 100 rounds come to about 3 seconds at
    // most.
    timeval limit{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    for (int round = 0; round < 100; ++round)
    {
        server.ProcessPending(10ms);
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        // A reset counts as closed because a Unix socket closed with bytes still unread reports
        // ECONNRESET to the other end. A timeout also gives a negative result, but only leads to
        // the next round.
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return true;
    }
    return false;
}

TEST_F(EndpointTest, MalformedFramesCloseOnlyTheirConnection)
{
    std::vector<Message> received;
    EndpointServer server({[&](const EndpointPeer&, uint32_t message, int64_t w, int64_t l)
                           {
                               received.emplace_back(message, w, l);
                               return int64_t(0);
                           },
                           {}});
    ASSERT_TRUE(server.Listen(kServerClass, kServerTitle)) << server.Error();
    for (const MalformedCase& c : MalformedFrames())
    {
        const int fd = RawConnect(server.Path());
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE
        // would end the whole test program.
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size()));
        EXPECT_TRUE(ClosedByServer(fd, server)) << c.name;
        ::close(fd);
    }
    EXPECT_TRUE(received.empty());

    // The server goes on serving, and a frame that arrives in pieces is handled once, whole.
    platform::EndpointFrame post;
    post.message = 1126;
    post.wParam = 12;
    const std::string frame = *platform::EncodeEndpointFrame(post);
    const int fd = RawConnect(server.Path());
    ASSERT_GE(fd, 0);
    // Ten bytes are the 4 of the length, the kind and 5 of the 8 sequence bytes, so the cut falls
    // inside a field. The server has to keep them over two calls without running the handler.
    ASSERT_EQ(::send(fd, frame.data(), 10, MSG_NOSIGNAL), 10);
    server.ProcessPending(50ms);
    server.ProcessPending(50ms);
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(::send(fd, frame.data() + 10, frame.size() - 10, MSG_NOSIGNAL), ssize_t(frame.size() - 10));
    EXPECT_TRUE(WaitUntil([&] { return server.ProcessPending(10ms) > 0; }, 5s));
    EXPECT_EQ(received, (std::vector<Message>{{1126, 12, 0}}));
    ::close(fd);
}

TEST_F(EndpointTest, StaleSocketFileIsReplacedAndLiveOneIsKept)
{
    const std::string path = platform::EndpointPath(kServerClass, kServerTitle);
    ASSERT_FALSE(path.empty());
    LeaveStaleSocket(path);
    ASSERT_TRUE(fs::is_socket(path));
    // The file exists but nobody listens, so looking it up must not report an endpoint.
    EXPECT_FALSE(platform::FindEndpoint(kServerClass, kServerTitle).has_value());

    {
        // The inner scope ends the server's life before the check that its socket file is gone.
        EndpointServer server({});
        ASSERT_TRUE(server.Listen(kServerClass, kServerTitle)) << server.Error();
        EXPECT_EQ(server.Path(), path);
        EXPECT_EQ(platform::FindEndpoint(kServerClass, kServerTitle), path);
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Only the owner may read or write the socket.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        EndpointServer second({});
        EXPECT_FALSE(second.Listen(kServerClass, kServerTitle));
        EXPECT_NE(second.Error().find("Another endpoint"), std::string::npos) << second.Error();
        // The refused second server must not have removed or replaced the live one's file.
        EXPECT_EQ(platform::FindEndpoint(kServerClass, kServerTitle), path);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(platform::FindEndpoint(kServerClass, kServerTitle).has_value());

    // A file that is not a socket is nobody's endpoint to take over.
    const std::string other = platform::EndpointPath(kServerClass, "Other");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Listen meets it.
    std::ofstream(other) << "keep me";
    EndpointServer server({});
    EXPECT_FALSE(server.Listen(kServerClass, "Other"));
    EXPECT_TRUE(fs::is_regular_file(other));
}

TEST_F(EndpointTest, EndpointsAreFoundByClassWhateverTheirTitles)
{
    EndpointServer first({});
    EndpointServer second({});
    EndpointServer otherClass({});
    ASSERT_TRUE(first.Listen(kServerClass, kServerTitle));
    ASSERT_TRUE(second.Listen(kServerClass, "renamed window"));
    ASSERT_TRUE(otherClass.Listen("Quarnel Client 22.1", "Mirelta"));
    LeaveStaleSocket(platform::EndpointPath(kServerClass, "gone"));
    std::vector<std::string> expected = {first.Path(), second.Path()};
    // The result is compared as a whole, in sorted order, so the stale \"gone\" entry and the
    // server of the other class must both be absent.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(platform::FindEndpointsOfClass(kServerClass), expected);
    EXPECT_TRUE(platform::FindEndpointsOfClass("Quarnel Graphics Viewer 22.1").empty());
}

TEST_F(EndpointTest, RuntimeFolderTooLongForASocketIsRefused)
{
    // With a five-digit process id the folder is 14 + 1 + 80 = 95 characters long. That alone
    // would fit the 108 bytes of sun_path on Linux; with the endpoint's file name added it no
    // longer does.
    const std::string deep = m_base + "/" + std::string(80, 'd');
    fs::create_directories(deep);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EndpointServer server({});
    EXPECT_FALSE(server.Listen(kServerClass, kServerTitle));
    EXPECT_FALSE(server.Error().empty());
    EXPECT_FALSE(platform::FindEndpoint(kServerClass, kServerTitle).has_value());
}

TEST_F(EndpointTest, FramesArrivingDuringAHandlerAreHandledAfterItInOrder)
{
    // A handler that runs a nested event loop (as a message box does) while its sender goes on.
    std::vector<int64_t> order;
    std::vector<std::pair<int, bool>> observed;
    EndpointClient client;
    // The handler is built before the server it must call, so it goes through this pointer, which
    // is set before the first message can arrive.
    EndpointServer* serverPointer = nullptr;
    EndpointServer server({[&](const EndpointPeer&, uint32_t, int64_t w, int64_t)
                           {
                               order.push_back(w);
                               if (w == 1)
                               {
                                   // Message 2 is already sent when this goes out from inside the
                                   // handler for message 1, so the nested ProcessPending calls
                                   // meet both 2 and 3 while that handler is still running.
                                   client.Post(3, 3, 0);
                                   serverPointer->ProcessPending(50ms);
                                   serverPointer->ProcessPending(50ms);
                               }
                               return int64_t(0);
                           },
                           {}});
    serverPointer = &server;
    server.SetConnectionObserver([&](int fd, bool watched) { observed.emplace_back(fd, watched); });
    ASSERT_TRUE(server.Listen(kServerClass, kServerTitle));
    // Client and server share one thread, so connecting and posting have to finish before the
    // server gets its first ProcessPending; the kernel holds the connection and its bytes until
    // then.
    ASSERT_TRUE(client.Connect(server.Path()));
    ASSERT_TRUE(client.Post(1, 1, 0));
    ASSERT_TRUE(client.Post(2, 2, 0));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            server.ProcessPending(10ms);
            return order.size() >= 3;
        },
        5s));
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3}));

    // One connection gives one notice with `true`, and closing it gives one more with `false` for
    // the same descriptor. An event loop that watches descriptors through the observer depends on
    // these pairs matching.
    ASSERT_EQ(observed.size(), 1u);
    EXPECT_TRUE(observed[0].second);
    EXPECT_EQ(server.ConnectionFds(), std::vector<int>{observed[0].first});
    client.Close();
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            server.ProcessPending(10ms);
            return observed.size() == 2;
        },
        5s));
    EXPECT_EQ(observed.back(), std::make_pair(observed[0].first, false));
    EXPECT_TRUE(server.ConnectionFds().empty());
}

} // namespace
