#pragma once

// A small synchronous HTTP client on libcurl: a session, a connection to one host and port, and
// one request on that connection, used on the stack in that order and destroyed in reverse.
// Nothing here throws. Each object records its last failure as a code and a text
// "<step> failed - <reason>", read through GetErrorCode and GetErrorMessage; after a completed
// request the code is the HTTP status and the text its reason phrase. The step labels are the
// calls of the HTTP layer the program was first written on ("WinHttpSendRequest()" and so on), so
// the messages users and the TVX support know stay the same.
//
// Codes: -1 for a missing handle or an address that cannot be split; the HTTP status after a
// completed request; kHttpLayerErrorBase plus libcurl's result code for a failure of the HTTP
// layer (12007 could not connect, 12028 time-out, 12035 TLS handshake failed, ...).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform
{

inline constexpr std::int32_t kHttpLayerErrorBase = 12000;
inline constexpr std::int32_t kHttpLayerErrorLast = 12174;

// The message of a code: for kHttpLayerErrorBase to kHttpLayerErrorLast libcurl's text of the
// result code, for any other code the system's text of that error number. A code that has no
// text gives "<code> is and unknown error".
std::string HttpErrorText(std::int32_t code);

// callName + " failed - ".
std::string FormatCallFailure(std::string_view callName);

// Splits an absolute http or https address (the scheme compared without regard to case) into its
// parts; every output may be null. The scheme is given as written, the port is the address's or
// the scheme's default, the path is "/" when the address has none, and extra is the query with
// its "?" and the fragment with its "#". Returns the empty text on success. On failure (another
// scheme, no host, a malformed address, any part longer than 1023 characters) returns the reason
// and leaves every output as it was.
std::string CrackUrl(std::string_view url, std::string* scheme, std::string* host, std::uint16_t* port,
                     std::string* user, std::string* password, std::string* path, std::string* extra);

class CHttpBase
{
public:
    CHttpBase(const CHttpBase&) = delete;
    CHttpBase& operator=(const CHttpBase&) = delete;

    // 0 while nothing is recorded.
    virtual std::int32_t GetErrorCode() const;
    // Empty while nothing is recorded.
    virtual std::string GetErrorMessage() const;

    // Records code and FormatCallFailure(callName) + HttpErrorText(code).
    void SetError(std::string_view callName, std::int32_t code);

protected:
    CHttpBase() = default;
    // Not virtual: the objects are never deleted through the base.
    ~CHttpBase() = default;

    void Record(std::int32_t code, std::string text);

private:
    std::int32_t m_errorCode = 0;
    std::string m_errorText;
};

class CHttpSession final : public CHttpBase
{
public:
    // Opens the session (step "WinHttpOpen()"); its connections share one name cache.
    explicit CHttpSession(std::string_view userAgent);
    ~CHttpSession();

    const std::string& GetUserAgent() const { return m_userAgent; }
    // Null when opening failed.
    void* GetHandle() const { return m_handle; }

private:
    static void LockShare(void* handle, int data, int access, void* session);
    static void UnlockShare(void* handle, int data, void* session);

    std::string m_userAgent;
    // libcurl may take the share's locks nested on one thread.
    std::recursive_mutex m_shareMutex;
    void* m_handle = nullptr;
};

class CHttpConnection final : public CHttpBase
{
public:
    // Without a session handle records -1 "HttpSession - session handle is NULL". Otherwise
    // splits the address (a failed split records -1 and its reason) and then connects, also
    // after a failed split: step "WinHttpConnect()", which fails for an empty host and then
    // replaces the earlier record. No byte is sent yet. The session must outlive the connection.
    CHttpConnection(CHttpSession& session, std::string_view address);
    ~CHttpConnection();

    const std::string& GetScheme() const { return m_scheme; }
    const std::string& GetHost() const { return m_host; }
    std::uint16_t GetPort() const { return m_port; }
    // True for the scheme "https" in any case: such a request goes over TLS with the
    // certificate and host name checked.
    bool IsSecure() const;
    // Null when connecting failed.
    void* GetHandle() const { return m_handle; }

private:
    std::string m_scheme;
    std::string m_host;
    std::uint16_t m_port = 0;
    void* m_handle = nullptr;
};

class CHttpRequest final : public CHttpBase
{
public:
    enum EState : std::int32_t
    {
        Created = 0,
        Sent = 2,     // the server took the request
        Complete = 4, // the steps after sending have all run (some may have failed)
    };

    // Contacts no server. objectPath is the path with its query; timeoutMs bounds connecting
    // and the whole exchange, -1 leaves libcurl's own limits. The connection must outlive the
    // request.
    CHttpRequest(CHttpConnection& connection, std::string_view verb, std::string_view objectPath,
                 std::int32_t timeoutMs);
    ~CHttpRequest();

    // A flag another thread may set to end the exchange early (within about a second); the
    // request then fails in the step it was in, with the code of an aborted transfer (12042).
    // Not owned; it must outlive Send. Null: no way to cancel.
    void SetCancelFlag(const std::atomic<bool>* cancel);

    std::int32_t GetErrorCode() const override;
    std::string GetErrorMessage() const override;

    // Sends the request with a copy of the body and reads the whole answer. The steps and the
    // labels of their failures: "HttpConnection - connection handle is NULL" (-1);
    // "WinHttpOpenRequest()" (forming the request, the time-outs); "WinHttpSendRequest()"
    // (connecting, the TLS handshake, sending); "WinHttpReceiveResponse()" (no answer);
    // "WinHttpReadData()" (the body broke off). When the answer's status line arrived, the code
    // and text are its status and reason phrase unless the body then failed.
    void Send(std::string_view body);

    std::int32_t GetState() const;
    // The body of the answer; empty until the request is Complete with its body read.
    std::string GetResponseBody() const;
    // The header block of the final answer, status line first, every line ending in CR LF.
    std::string GetResponseHeaders() const;

private:
    struct Transfer;
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* transfer);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* transfer);
    static int OnConnected(void* transfer, char* primaryIp, char* localIp, int primaryPort, int localPort);
    static int OnProgress(void* cancel, std::int64_t, std::int64_t, std::int64_t, std::int64_t);

    void SetErrorLocked(std::string_view callName, std::int32_t code);
    // Forms the request on a fresh handle; false after recording the failure.
    bool OpenRequest(Transfer& transfer);
    void CloseHandle();

    CHttpConnection& m_connection;
    std::string m_verb;
    std::string m_objectPath;
    std::int32_t m_timeoutMs;
    const std::atomic<bool>* m_cancel = nullptr;

    mutable std::recursive_mutex m_lock;
    std::int32_t m_state = Created;
    std::string m_outgoingBody;
    std::string m_responseBody;
    std::string m_responseHeaders;
    void* m_handle = nullptr;
};

} // namespace platform
