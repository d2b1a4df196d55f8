/*
 * Runs one HTTP exchange on objects local to the call, so nothing is kept between calls. Session,
 * connection and request are built in turn, each needing the one before to outlive it, and the
 * first recorded error ends the run.
 */
#include "platform/http_exchange.h"

#include "platform/http_client.h"

namespace platform
{

std::int32_t HttpExchange(std::string_view baseAddress, std::string_view path, std::string_view query,
                          std::string* errorText, std::string* responseBody, std::string_view verb,
                          std::string_view requestBody, std::int32_t timeoutMs,
                          const std::atomic<bool>* cancel)
{
    const auto fail = [errorText](const CHttpBase& object)
    {
        if (errorText != nullptr)
            *errorText = object.GetErrorMessage();
        return object.GetErrorCode();
    };

    CHttpSession session(kHttpUserAgent);
    if (session.GetErrorCode() != 0)
        return fail(session);
    CHttpConnection connection(session, baseAddress);
    if (connection.GetErrorCode() != 0)
        return fail(connection);

    std::string objectPath(path);
    if (!query.empty())
    {
        objectPath += '?';
        objectPath += query;
    }
    CHttpRequest request(connection, verb, objectPath, timeoutMs);
    request.SetCancelFlag(cancel);
    request.Send(requestBody);

    // Runs on success too: after a 200 the caller's errorText holds the reason phrase, so the
    // returned code, not an empty text, tells success from failure.
    const std::int32_t code = fail(request);
    if (code == 200 && request.GetState() == CHttpRequest::Complete && responseBody != nullptr)
        *responseBody = request.GetResponseBody();
    return code;
}

} // namespace platform
