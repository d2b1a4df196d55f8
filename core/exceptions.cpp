/*
 * Stores the exception's text as an optional, so that what() can tell a missing text from an empty
 * one.
 */
#include "core/exceptions.h"

CHLCException::CHLCException(const char* message)
{
    if (message != nullptr)
        m_message = message;
}

CHLCException::CHLCException(const std::string& message) : m_message(message) {}

const char* CHLCException::what() const noexcept
{
    return m_message ? m_message->c_str() : "Unknown exception";
}
