/*
 * Runs HTTP and HTTPS exchanges through libcurl and reports each outcome as an error code with a
 * text. A session sets up the library and a share handle, a connection splits its address and
 * prepares a template handle, and a request duplicates that template on each Send. Session and
 * connection keep a null handle when their setup fails, and the next stage checks for it and
 * records an error. During Send, libcurl's callbacks fill a Transfer on the stack, from which the
 * request takes its state, headers and body under a recursive mutex.
 */
#include "platform/http_client.h"

#include "platform/ascii_case.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace platform
{

namespace
{
// The longest part of an address CrackUrl accepts, as the other platform's split did.
constexpr std::size_t kMaxUrlPart = 1023;

// Moves a libcurl code into the layer's own range; HttpErrorText subtracts the same base to find
// the text again.
std::int32_t LayerCode(CURLcode code)
{
    return kHttpLayerErrorBase + static_cast<std::int32_t>(code);
}

// libcurl is set up once per process, before the first session; it is never torn down, since
// other sessions may live on.
bool InitialiseLibrary()
{
    // The static is initialised by the first caller while other threads wait, and a failed result
    // is kept for every later call.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result == CURLE_OK;
}

struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed address; empty when the address has none. False when the part is there
// but cannot be read or is too long.
bool GetUrlPart(CURLU* url, CURLUPart part, unsigned int flags, std::string& value)
{
    // libcurl allocates the text and the caller owns it, so it is copied and then released with
    // curl_free. Nothing is allocated when the call fails.
    char* text = nullptr;
    const CURLUcode result = curl_url_get(url, part, &text, flags);
    if (result != CURLUE_OK)
    {
        value.clear();
        // Only these optional parts may be absent. A missing host or any other failure makes the
        // whole address malformed.
        return result == CURLUE_NO_USER || result == CURLUE_NO_PASSWORD || result == CURLUE_NO_QUERY ||
               result == CURLUE_NO_FRAGMENT;
    }
    value = text;
    curl_free(text);
    return value.size() <= kMaxUrlPart;
}

// Changes ASCII letters only, so the locale has no influence: "HTTPS" becomes "https".
std::string Lowercase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An HTTP method is a token; anything else would change the request line.
bool IsToken(std::string_view verb)
{
    if (verb.empty())
        return false;
    for (const char c : verb)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}
} // namespace

// A code inside the layer's range is looked up as a libcurl code, and any other as a system error
// number. Where the library knows no text for it, the number itself goes into the message.
std::string HttpErrorText(std::int32_t code)
{
    if (code >= kHttpLayerErrorBase && code <= kHttpLayerErrorLast)
    {
        const char* text = curl_easy_strerror(static_cast<CURLcode>(code - kHttpLayerErrorBase));
        if (text != nullptr && std::strcmp(text, "Unknown error") != 0)
            return text;
    }
    else
    {
        char buffer[256];
        // The GNU form: the text may or may not be put into the buffer.
        const char* text = strerror_r(code, buffer, sizeof buffer);
        // The C library appends the number to this phrase, as in "Unknown error -1", so only its
        // 13 leading characters are compared.
        if (text != nullptr && std::strncmp(text, "Unknown error", 13) != 0)
            return text;
    }
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "%d is and unknown error", static_cast<int>(code));
    return unknown;
}

std::string FormatCallFailure(std::string_view callName)
{
    return std::string(callName) + " failed - ";
}

std::string CrackUrl(std::string_view url, std::string* scheme, std::string* host, std::uint16_t* port,
                     std::string* user, std::string* password, std::string* path, std::string* extra)
{
    const std::string malformed = HttpErrorText(LayerCode(CURLE_URL_MALFORMAT));
    // The string goes to libcurl as a C string, so an embedded NUL would silently cut the address
    // short. The length limit is 6 * 1023 = 6138 bytes.
    if (url.size() > 6 * kMaxUrlPart || url.find('\0') != std::string_view::npos)
        return malformed;
    UrlHandle parsed(curl_url());
    if (!parsed)
        return HttpErrorText(LayerCode(CURLE_OUT_OF_MEMORY));
    // Without flags the parser guesses no scheme: an address such as "host/path" is refused here.
    if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return malformed;

    std::string parsedScheme, parsedHost, portText, parsedUser, parsedPassword, parsedPath, query, fragment;
    // CURLU_DEFAULT_PORT fills in 80 or 443 when the address names no port. The other parts are
    // read without decoding, so percent escapes stay as written.
    if (!GetUrlPart(parsed.get(), CURLUPART_SCHEME, 0, parsedScheme) ||
        !GetUrlPart(parsed.get(), CURLUPART_HOST, 0, parsedHost) ||
        !GetUrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, portText) ||
        !GetUrlPart(parsed.get(), CURLUPART_USER, 0, parsedUser) ||
        !GetUrlPart(parsed.get(), CURLUPART_PASSWORD, 0, parsedPassword) ||
        !GetUrlPart(parsed.get(), CURLUPART_PATH, 0, parsedPath) ||
        !GetUrlPart(parsed.get(), CURLUPART_QUERY, 0, query) ||
        !GetUrlPart(parsed.get(), CURLUPART_FRAGMENT, 0, fragment))
        return malformed;
    // The parser also accepts other schemes that libcurl supports, such as ftp; they get an error
    // of their own.
    if (parsedScheme != "http" && parsedScheme != "https")
        return HttpErrorText(LayerCode(CURLE_UNSUPPORTED_PROTOCOL));
    if (parsedHost.empty() || portText.empty())
        return malformed;
    const unsigned long portNumber = std::strtoul(portText.c_str(), nullptr, 10);
    if (portNumber == 0 || portNumber > 65535)
        return malformed;
    // Query and fragment travel together, each with its leading mark, which the parser had taken
    // off.
    std::string extraText;
    if (!query.empty())
        extraText += "?" + query;
    if (!fragment.empty())
        extraText += "#" + fragment;
    // Each part has passed the limit alone, but the two can exceed it together: 600 and 600
    // characters with both marks make 1202.
    if (extraText.size() > kMaxUrlPart)
        return malformed;

    // The parser gives the scheme in lower case; the caller gets it as it was written.
    if (scheme != nullptr)
        *scheme = platform::EqualsIgnoringAsciiCase(url.substr(0, parsedScheme.size()), parsedScheme)
                      ? std::string(url.substr(0, parsedScheme.size()))
                      : parsedScheme;
    if (host != nullptr)
        *host = parsedHost;
    if (port != nullptr)
        *port = static_cast<std::uint16_t>(portNumber);
    if (user != nullptr)
        *user = parsedUser;
    if (password != nullptr)
        *password = parsedPassword;
    if (path != nullptr)
        *path = parsedPath;
    if (extra != nullptr)
        *extra = extraText;
    return std::string();
}

// ---------------------------------------------------------------------------------------------

std::int32_t CHttpBase::GetErrorCode() const
{
    return m_errorCode;
}

std::string CHttpBase::GetErrorMessage() const
{
    return m_errorText;
}

// Puts the name of the failed call in front of the error text, as in "WinHttpConnect() failed - "
// followed by the reason.
void CHttpBase::SetError(std::string_view callName, std::int32_t code)
{
    Record(code, FormatCallFailure(callName) + HttpErrorText(code));
}

// Replaces code and text together. Besides failures, Send stores the HTTP status and its reason
// phrase here, so a nonzero code alone does not mean that the exchange failed.
void CHttpBase::Record(std::int32_t code, std::string text)
{
    m_errorCode = code;
    m_errorText = std::move(text);
}

// ---------------------------------------------------------------------------------------------

CHttpSession::CHttpSession(std::string_view userAgent) : m_userAgent(userAgent)
{
    // The handle is set only at the end of a successful setup; CHttpConnection takes a null one as
    // a failed session.
    if (!InitialiseLibrary())
    {
        SetError("WinHttpOpen()", LayerCode(CURLE_FAILED_INIT));
        return;
    }
    // The share calls back with `this` and locks the mutex inside the session, so the session must
    // stay at its address while a handle uses the share. Only DNS data is put into it.
    CURLSH* share = curl_share_init();
    if (share == nullptr ||
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CHttpSession::LockShare) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CHttpSession::UnlockShare) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK)
    {
        if (share != nullptr)
            curl_share_cleanup(share);
        SetError("WinHttpOpen()", LayerCode(CURLE_OUT_OF_MEMORY));
        return;
    }
    m_handle = share;
}

CHttpSession::~CHttpSession()
{
    // libcurl refuses to release a share that an easy handle still uses, so the connections of a
    // session have to be destroyed before it.
    if (m_handle != nullptr)
        curl_share_cleanup(static_cast<CURLSH*>(m_handle));
}

// One mutex serves every kind of shared data and both read and write access, which is why those
// arguments are ignored. libcurl pairs each call with one to UnlockShare.
void CHttpSession::LockShare(void*, int, int, void* session)
{
    static_cast<CHttpSession*>(session)->m_shareMutex.lock();
}

void CHttpSession::UnlockShare(void*, int, void* session)
{
    static_cast<CHttpSession*>(session)->m_shareMutex.unlock();
}

// ---------------------------------------------------------------------------------------------

CHttpConnection::CHttpConnection(CHttpSession& session, std::string_view address)
{
    if (session.GetHandle() == nullptr)
    {
        Record(-1, "HttpSession - session handle is NULL");
        return;
    }
    // The scheme is stored as the address spelled it; IsSecure and OpenRequest allow for capitals.
    // User, password, path and extra are not taken from this address: a request brings its own
    // object path.
    const std::string splitError =
        CrackUrl(address, &m_scheme, &m_host, &m_port, nullptr, nullptr, nullptr, nullptr);
    if (!splitError.empty())
        Record(-1, splitError);

    // The connection's handle carries what every request on it shares; requests copy it.
    if (m_host.empty())
    {
        SetError("WinHttpConnect()", LayerCode(CURLE_URL_MALFORMAT));
        return;
    }
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
    {
        SetError("WinHttpConnect()", LayerCode(CURLE_OUT_OF_MEMORY));
        return;
    }
    // From here the first option that fails stops the rest, and its code is the one reported. The
    // handle is released in that case and m_handle stays null.
    const char* protocols = IsSecure() ? "https" : "http";
    CURLcode result = curl_easy_setopt(handle, CURLOPT_SHARE, static_cast<CURLSH*>(session.GetHandle()));
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_USERAGENT, session.GetUserAgent().c_str());
    // A request goes only where its address says, by the scheme its address names.
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    // A redirect is not followed: the caller gets the answer itself, such as status 302 with its
    // headers.
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Over https the certificate must chain to a trusted authority, and the value 2 below requires
    // it to name the host as well. Otherwise the request fails before it is sent.
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Time-outs without signals: the program has other threads.
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (result != CURLE_OK)
    {
        curl_easy_cleanup(handle);
        SetError("WinHttpConnect()", LayerCode(result));
        return;
    }
    m_handle = handle;
}

CHttpConnection::~CHttpConnection()
{
    if (m_handle != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

bool CHttpConnection::IsSecure() const
{
    return platform::EqualsIgnoringAsciiCase(m_scheme, "https");
}

// ---------------------------------------------------------------------------------------------

// What one exchange gathers while libcurl runs it.
struct CHttpRequest::Transfer
{
    bool connected = false;  // the connection (and the TLS handshake) stood, the request went out
    bool statusRead = false; // a status line arrived
    std::string reason;
    // Status line and header lines of the latest answer, each ended by CR LF.
    std::string headers;
    // Handed to the request only when the whole transfer succeeded.
    std::string body;
};

// Only stores its arguments. Verb, path and time-out are checked by OpenRequest, so a bad value
// shows up as an error of Send.
CHttpRequest::CHttpRequest(CHttpConnection& connection, std::string_view verb, std::string_view objectPath,
                           std::int32_t timeoutMs)
    : m_connection(connection), m_verb(verb), m_objectPath(objectPath), m_timeoutMs(timeoutMs)
{
}

CHttpRequest::~CHttpRequest()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CloseHandle();
}

std::int32_t CHttpRequest::GetErrorCode() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return CHttpBase::GetErrorCode();
}

std::string CHttpRequest::GetErrorMessage() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return CHttpBase::GetErrorMessage();
}

std::int32_t CHttpRequest::GetState() const
{
    // Send holds this lock for the whole exchange, so a call from another thread returns only once
    // that exchange has ended. The other getters wait in the same way.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_state;
}

std::string CHttpRequest::GetResponseBody() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_responseBody;
}

std::string CHttpRequest::GetResponseHeaders() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_responseHeaders;
}

void CHttpRequest::SetErrorLocked(std::string_view callName, std::int32_t code)
{
    // Send already holds the lock when it or OpenRequest gets here; that works because the mutex
    // is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SetError(callName, code);
}

void CHttpRequest::CloseHandle()
{
    if (m_handle != nullptr)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
    // Cleared so that a second call, from the destructor or the next OpenRequest, does not release
    // the handle twice.
    m_handle = nullptr;
}

// libcurl passes one header line at a time, without a terminating NUL, so the length comes from
// the arguments.
std::size_t CHttpRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*>(userData);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Each status line starts a new answer (an interim "100 Continue" comes before the real one).
    if (line.substr(0, 5) == "HTTP/")
    {
        transfer.statusRead = true;
        transfer.headers.clear();
        transfer.reason.clear();
        // In "HTTP/1.1 404 Not Found" the first space is at 8 and the second at 12, which leaves
        // "Not Found". A status line without a second space leaves the reason empty.
        const std::size_t codeStart = line.find(' ');
        const std::size_t reasonStart =
            codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
        if (reasonStart != std::string_view::npos)
            transfer.reason = line.substr(reasonStart + 1);
    }
    // Skips lines that come before any status line, and the blank line that ends the headers.
    if (transfer.statusRead && !line.empty())
    {
        transfer.headers += line;
        transfer.headers += "\r\n";
    }
    // Any other number would tell libcurl that the data was not taken, and it would abort the
    // transfer.
    return size * count;
}

// Called once for each piece of the body as it arrives, so the pieces are appended. They may hold
// any bytes, NUL included.
std::size_t CHttpRequest::OnBody(char* data, std::size_t size, std::size_t count, void* userData)
{
    static_cast<Transfer*>(userData)->body.append(data, size * count);
    return size * count;
}

// libcurl calls this when the connection stands and just before it sends the request. Send uses
// the flag to tell a failed connection from a failed answer.
int CHttpRequest::OnConnected(void* userData, char*, char*, int, int)
{
    static_cast<Transfer*>(userData)->connected = true;
    return CURL_PREREQFUNC_OK;
}

void CHttpRequest::SetCancelFlag(const std::atomic<bool>* cancel)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // OpenRequest reads the pointer, so it has to be set before Send. The flag is not copied and
    // must live until Send returns; null means that the exchange cannot be cancelled.
    m_cancel = cancel;
}

int CHttpRequest::OnProgress(void* cancel, std::int64_t, std::int64_t, std::int64_t, std::int64_t)
{
    // A nonzero result makes libcurl abort the transfer, and Send then reports the failure for the
    // stage it had reached.
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// Builds the handle for one exchange and returns false with the error recorded when a step fails.
// The handle keeps the address of `transfer`, which must therefore outlive curl_easy_perform.
bool CHttpRequest::OpenRequest(Transfer& transfer)
{
    // Each Send starts from a new copy of the connection's handle, so no option of an earlier
    // exchange, such as a custom verb, carries over.
    CloseHandle();
    CURL* handle = curl_easy_duphandle(static_cast<CURL*>(m_connection.GetHandle()));
    if (handle == nullptr)
    {
        SetErrorLocked("WinHttpOpenRequest()", LayerCode(CURLE_OUT_OF_MEMORY));
        return false;
    }
    m_handle = handle;

    // The address is put together from its parts, so nothing in the object path can name
    // another host or scheme.
    const std::size_t queryStart = m_objectPath.find('?');
    // "items?id=5" is split at index 5 into the path "/items" and the query "id=5". Without a
    // question mark, substr takes the whole string as the path.
    std::string path = m_objectPath.substr(0, queryStart);
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    const std::string query =
        queryStart == std::string::npos ? std::string() : m_objectPath.substr(queryStart + 1);
    const std::string port = std::to_string(m_connection.GetPort());
    UrlHandle url(curl_url());
    char* address = nullptr;
    const bool formed =
        url && IsToken(m_verb) &&
        curl_url_set(url.get(), CURLUPART_SCHEME, Lowercase(m_connection.GetScheme()).c_str(), 0) ==
            CURLUE_OK &&
        curl_url_set(url.get(), CURLUPART_HOST, m_connection.GetHost().c_str(), 0) == CURLUE_OK &&
        curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK &&
        (query.empty() || curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0) == CURLUE_OK) &&
        curl_url_get(url.get(), CURLUPART_URL, &address, 0) == CURLUE_OK;
    // libcurl copies the address, so it can be freed right after. If forming it failed, the
    // pointer is still null and curl_free ignores it.
    CURLcode result = formed ? curl_easy_setopt(handle, CURLOPT_URL, address) : CURLE_URL_MALFORMAT;
    curl_free(address);

    if (result == CURLE_OK)
    {
        // A GET with a body takes the last branch, where the body is set as for a POST and the
        // verb is then replaced by GET. A HEAD request sends no body even if one was given.
        if (m_verb == "GET" && m_outgoingBody.empty())
            result = curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        else if (m_verb == "HEAD")
            result = curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        else
        {
            // libcurl keeps only the pointer to these bytes, so m_outgoingBody must not change
            // before the transfer ends. The explicit size lets the body contain NUL bytes.
            result = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_outgoingBody.data());
            if (result == CURLE_OK)
                result = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                                          static_cast<curl_off_t>(m_outgoingBody.size()));
            // Changes only the method word, for example to PUT or DELETE; the body is still sent
            // as for a POST.
            if (result == CURLE_OK && m_verb != "POST")
                result = curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
        }
    }
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CHttpRequest::OnHeader);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CHttpRequest::OnBody);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &CHttpRequest::OnConnected);
    if (result == CURLE_OK)
        result = curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
    if (result == CURLE_OK && m_cancel != nullptr)
    {
        // libcurl asks at least once a second, also while it waits for an answer.
        curl_xferinfo_callback progress = [](void* cancel, curl_off_t a, curl_off_t b, curl_off_t c,
                                             curl_off_t d) { return OnProgress(cancel, a, b, c, d); };
        // The lambda is there because libcurl's callback takes curl_off_t, which need not be the
        // same type as the std::int64_t of OnProgress.
        result = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
        if (result == CURLE_OK)
            result = curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_cancel));
        // The progress callback is off by default, and without this line the cancel flag would
        // never be read.
        if (result == CURLE_OK)
            result = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    if (result != CURLE_OK)
    {
        SetErrorLocked("WinHttpOpenRequest()", LayerCode(result));
        return false;
    }

    // -1 leaves libcurl's own limits in place. A positive value such as 5000 bounds both the
    // connecting phase and the whole exchange, connecting included, to 5 seconds.
    if (m_timeoutMs != -1)
    {
        // 0 waits without limit, as it did on the other platform; below -1 is no duration.
        result = m_timeoutMs < -1 ? CURLE_BAD_FUNCTION_ARGUMENT : CURLE_OK;
        if (result == CURLE_OK)
            result = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
        if (result == CURLE_OK)
            result = curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs));
        if (result != CURLE_OK)
        {
            SetErrorLocked("WinHttpOpenRequest()", LayerCode(result));
            return false;
        }
    }
    return true;
}

// Runs one exchange and returns when it is over; the outcome is read through the getters. The
// state stays Created if the request never went out, and becomes Complete once it did, even when
// the answer failed.
void CHttpRequest::Send(std::string_view body)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_connection.GetHandle() == nullptr)
    {
        Record(-1, "HttpConnection - connection handle is NULL");
        return;
    }
    // The old results are cleared before anything can fail, so a failed Send does not leave the
    // previous answer behind.
    m_outgoingBody.assign(body);
    m_responseBody.clear();
    m_responseHeaders.clear();
    m_state = Created;

    Transfer transfer;
    if (!OpenRequest(transfer))
        return;

    CURL* handle = static_cast<CURL*>(m_handle);
    const CURLcode result = curl_easy_perform(handle);
    if (!transfer.connected)
    {
        // A transfer that ended without an error but never connected still needs a failure code,
        // so CURLE_OK is replaced. The missing status line below is treated in the same way.
        SetErrorLocked("WinHttpSendRequest()", LayerCode(result == CURLE_OK ? CURLE_SEND_ERROR : result));
        return;
    }
    m_state = Sent;

    if (!transfer.statusRead)
    {
        SetErrorLocked("WinHttpReceiveResponse()",
                       LayerCode(result == CURLE_OK ? CURLE_GOT_NOTHING : result));
    }
    else
    {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // An answer with any status fills the error fields: a 404 gives code 404 and the text "Not
        // Found".
        Record(static_cast<std::int32_t>(status), transfer.reason);
        m_responseHeaders = transfer.headers;
        // If the body broke off, the part received is dropped and the error replaces the status
        // recorded above, while the headers stay available.
        if (result == CURLE_OK)
            m_responseBody = std::move(transfer.body);
        else
            SetErrorLocked("WinHttpReadData()", LayerCode(result));
    }
    m_state = Complete;
}

} // namespace platform
