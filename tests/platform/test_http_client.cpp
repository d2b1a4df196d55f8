#include "http_receiver.h"
#include "platform/http_client.h"
#include "platform/http_exchange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using platform::CHttpConnection;
using platform::CHttpRequest;
using platform::CHttpSession;
using platform::CrackUrl;
using platform::HttpErrorText;
using platform::HttpExchange;
using test_support::HttpReceiver;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{

TEST(HttpErrorText, TextsOfTheHttpLayerAndOfTheSystem)
{
    EXPECT_EQ(HttpErrorText(12028), "Timeout was reached");
    EXPECT_EQ(HttpErrorText(12007), "Couldn't connect to server");
    EXPECT_EQ(HttpErrorText(2), "No such file or directory");
    // Codes without a text, inside and outside the range of the HTTP layer.
    EXPECT_EQ(HttpErrorText(70000), "70000 is and unknown error");
    EXPECT_EQ(HttpErrorText(12174), "12174 is and unknown error");
    EXPECT_EQ(HttpErrorText(-5), "-5 is and unknown error");
    EXPECT_EQ(platform::FormatCallFailure("WinHttpOpen()"), "WinHttpOpen() failed - ");
}

struct CrackCase
{
    std::string url;
    std::string scheme, host;
    std::uint16_t port;
    std::string user, password, path, extra;
};

TEST(CrackUrl, SplitsHttpAndHttpsAddresses)
{
    const std::string longHost(1019, 'h');
    const CrackCase cases[] = {
        {"http://tvx.example/api/results?x=1#top", "http", "tvx.example", 80, "", "", "/api/results",
         "?x=1#top"},
        {"HTTPS://tvx.example:8443/a", "HTTPS", "tvx.example", 8443, "", "", "/a", ""},
        {"https://me:secret@10.1.2.3", "https", "10.1.2.3", 443, "me", "secret", "/", ""},
        {"http://[::1]:81/p", "http", "[::1]", 81, "", "", "/p", ""},
        {"http://" + longHost + ".com/", "http", longHost + ".com", 80, "", "", "/", ""},
    };
    for (const CrackCase& c : cases)
    {
        SCOPED_TRACE(c.url.substr(0, 60));
        std::string scheme, host, user, password, path, extra;
        std::uint16_t port = 0;
        EXPECT_EQ(CrackUrl(c.url, &scheme, &host, &port, &user, &password, &path, &extra), "");
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(extra, c.extra);
    }
    EXPECT_EQ(CrackUrl("http://h/", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), "");
}

TEST(CrackUrl, FailsAndLeavesTheOutputsAlone)
{
    const std::string longHost(1020, 'h');
    // A part longer than 1023 characters, another scheme, no scheme, no host, a bad port.
    const std::string urls[] = {
        "http://" + longHost + "abcd.com/",
        "http://h/" + std::string(1023, 'p'),
        "http://h/?" + std::string(1023, 'q'),
        "ftp://tvx.example/",
        "tvx.example/api",
        "http://:80/api",
        "http://h:70000/",
        "http://h:0/",
        "",
    };
    for (const std::string& url : urls)
    {
        SCOPED_TRACE(url.substr(0, 60));
        std::string scheme = "s", host = "h", user = "u", password = "p", path = "/x", extra = "e";
        std::uint16_t port = 7;
        EXPECT_NE(CrackUrl(url, &scheme, &host, &port, &user, &password, &path, &extra), "");
        EXPECT_EQ(scheme + host + user + password + path + extra, "shup/xe");
        EXPECT_EQ(port, 7);
    }
    EXPECT_EQ(CrackUrl("ftp://tvx.example/", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              "Unsupported protocol");
    EXPECT_EQ(CrackUrl("tvx.example/api", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              "URL using bad/illegal format or missing URL");
}

TEST(HttpConnection, AnAddressThatDoesNotSplitFailsInTheConnectStep)
{
    CHttpSession session("Mirelta");
    ASSERT_EQ(session.GetErrorCode(), 0);
    CHttpConnection connection(session, "http://" + std::string(1100, 'h') + "/");
    EXPECT_EQ(connection.GetErrorCode(), 12003);
    EXPECT_EQ(connection.GetErrorMessage(),
              "WinHttpConnect() failed - URL using bad/illegal format or missing URL");
    EXPECT_EQ(connection.GetHandle(), nullptr);

    // A request on it records the missing handle and contacts nobody.
    CHttpRequest request(connection, "GET", "/", 1000);
    request.Send("");
    EXPECT_EQ(request.GetErrorCode(), -1);
    EXPECT_EQ(request.GetErrorMessage(), "HttpConnection - connection handle is NULL");
    EXPECT_EQ(request.GetState(), CHttpRequest::Created);
}

class HttpExchangeTest : public testing::Test
{
protected:
    HttpReceiver receiver;
};

TEST_F(HttpExchangeTest, StatusReasonAndBodyOfCompletedExchanges)
{
    struct Case
    {
        std::string path, query;
        std::int32_t code;
        std::string text, body, requestLine;
    };
    const Case cases[] = {
        {"/tvx/results", "a=1&b=%2f", 200, "OK", "received", "GET /tvx/results?a=1&b=%2f HTTP/1.1"},
        // An empty query sends the path without "?".
        {"/tvx/results", "", 200, "OK", "received", "GET /tvx/results HTTP/1.1"},
        {"", "", 200, "OK", "received", "GET / HTTP/1.1"},
        {"/empty", "", 200, "OK", "", "GET /empty HTTP/1.1"},
        // Any other status comes back with its reason phrase, and the body is not handed out.
        {"/status/404", "q=1", 404, "Not Found", "untouched", "GET /status/404?q=1 HTTP/1.1"},
        {"/status/500", "", 500, "Internal Server Error", "untouched", "GET /status/500 HTTP/1.1"},
        {"/status/201", "", 201, "Created", "untouched", "GET /status/201 HTTP/1.1"},
    };
    std::vector<std::string> expectedLines;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + "?" + c.query);
        std::string text = "old", body = "untouched";
        const std::int32_t code =
            HttpExchange(receiver.BaseAddress(), c.path, c.query, &text, &body, "GET", "", 5000);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(body, c.body);
        expectedLines.push_back(c.requestLine);
    }
    EXPECT_EQ(receiver.LoggedLines(), expectedLines);
}

TEST_F(HttpExchangeTest, SendsTheUserAgentAndTheBody)
{
    std::string text, body;
    EXPECT_EQ(HttpExchange(receiver.BaseAddress(), "/echo", "", &text, &body, "POST", "one=1&two=2", 5000),
              200);
    EXPECT_EQ(body, "User-Agent: Mirelta\none=1&two=2");
    EXPECT_EQ(HttpExchange(receiver.BaseAddress(), "/echo", "", &text, &body, "GET", "", 5000), 200);
    EXPECT_EQ(body, "User-Agent: Mirelta\n");
    EXPECT_THAT(receiver.LoggedLines(), ElementsAre("POST /echo HTTP/1.1", "GET /echo HTTP/1.1"));
}

TEST_F(HttpExchangeTest, RequestKeepsStateHeadersAndBody)
{
    CHttpSession session("Mirelta");
    CHttpConnection connection(session, receiver.BaseAddress());
    ASSERT_EQ(connection.GetErrorCode(), 0);
    CHttpRequest request(connection, "GET", "/status/404", -1);
    EXPECT_EQ(request.GetState(), CHttpRequest::Created);
    EXPECT_TRUE(receiver.LoggedLines().empty()) << "a request contacts nobody before it is sent";
    request.Send("");
    EXPECT_EQ(request.GetState(), CHttpRequest::Complete);
    EXPECT_EQ(request.GetErrorCode(), 404);
    EXPECT_EQ(request.GetErrorMessage(), "Not Found");
    EXPECT_EQ(request.GetResponseBody(), "status 404");
    EXPECT_THAT(request.GetResponseHeaders(), StartsWith("HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n"));
}

TEST_F(HttpExchangeTest, AReceiverThatNeverAnswersEndsAtTheTimeout)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text, body = "untouched";
    const std::int32_t code =
        HttpExchange(receiver.BaseAddress(), "/silent", "", &text, &body, "GET", "", 600);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 12028);
    EXPECT_EQ(text, "WinHttpReceiveResponse() failed - Timeout was reached");
    EXPECT_EQ(body, "untouched");
    // libcurl rounds its timers to whole milliseconds and was seen to end at 599.96 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(590));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_THAT(receiver.LoggedLines(), ElementsAre("GET /silent HTTP/1.1"));
}

TEST_F(HttpExchangeTest, AnotherThreadEndsAWaitForAReceiverThatNeverAnswers)
{
    std::atomic<bool> cancel{false};
    std::thread canceller(
        [&cancel]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
        });
    const auto start = std::chrono::steady_clock::now();
    std::string text, body = "untouched";
    const std::int32_t code =
        HttpExchange(receiver.BaseAddress(), "/silent", "", &text, &body, "GET", "", 300000, &cancel);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_EQ(code, 12042);
    EXPECT_EQ(text.rfind("WinHttpReceiveResponse() failed - ", 0), 0u) << text;
    EXPECT_EQ(body, "untouched");
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    // A flag that stays clear changes nothing.
    std::atomic<bool> never{false};
    EXPECT_EQ(HttpExchange(receiver.BaseAddress(), "/status/200", "", &text, &body, "GET", "", 5000, &never),
              200);
}

TEST_F(HttpExchangeTest, ABodyThatBreaksOffFailsInTheReadStep)
{
    std::string text, body = "untouched";
    EXPECT_EQ(HttpExchange(receiver.BaseAddress(), "/cut", "", &text, &body, "GET", "", 5000), 12018);
    EXPECT_THAT(text, StartsWith("WinHttpReadData() failed - "));
    EXPECT_EQ(body, "untouched");
}

TEST_F(HttpExchangeTest, HttpsInCapitalsToAPlainReceiverFailsInTheTlsStepAndSendsNothingInClear)
{
    const std::string address = "HTTPS://127.0.0.1:" + std::to_string(receiver.Port());
    std::string text, body = "untouched";
    const std::int32_t code =
        HttpExchange(address, "/tvx/results", "mainOutputFilePath=%2fsecret", &text, &body, "GET", "", 5000);
    EXPECT_EQ(code, 12035);
    EXPECT_THAT(text, StartsWith("WinHttpSendRequest() failed - "));
    EXPECT_EQ(body, "untouched");
    // The receiver saw a TLS handshake and nothing of the request.
    const std::vector<std::string> lines = receiver.LoggedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("bytes that are not HTTP"));
}

TEST(HttpExchange, FailuresBeforeAnyAnswer)
{
    std::string text;
    // Nothing listens on port 1 of the loopback address.
    EXPECT_EQ(HttpExchange("http://127.0.0.1:1", "/", "", &text, nullptr, "GET", "", 5000), 12007);
    EXPECT_EQ(text, "WinHttpSendRequest() failed - Couldn't connect to server");
    // An address that does not split fails in the connect step, as it would with an empty host.
    EXPECT_EQ(HttpExchange("://:0", "/", "", &text, nullptr, "GET", "", 5000), 12003);
    EXPECT_EQ(text, "WinHttpConnect() failed - URL using bad/illegal format or missing URL");
    // A time-out that is neither -1 nor a duration is refused while the request is formed.
    EXPECT_EQ(HttpExchange("http://127.0.0.1:1", "/", "", &text, nullptr, "GET", "", -5), 12043);
    EXPECT_THAT(text, StartsWith("WinHttpOpenRequest() failed - "));
    // So is a verb that is not a single word: it would change the request line.
    EXPECT_EQ(HttpExchange("http://127.0.0.1:1", "/", "", &text, nullptr, "GET / HTTP/1.0\r\nX:", "", 5000),
              12003);
    EXPECT_THAT(text, StartsWith("WinHttpOpenRequest() failed - "));
}

} // namespace
