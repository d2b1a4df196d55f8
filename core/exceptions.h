#pragma once

// The exception family through which the analysis side reports failures. Handlers catch
// CHLCException and show its text; the derived types only tell the failing layer apart.

#include <exception>
#include <optional>
#include <string>

class CHLCException : public std::exception
{
public:
    // A null text gives an exception without a message; what() then says "Unknown exception".
    explicit CHLCException(const char* message);
    explicit CHLCException(const std::string& message);
    CHLCException(const CHLCException& other) = default;
    CHLCException& operator=(const CHLCException& other) = default;
    ~CHLCException() override = default;

    const char* what() const noexcept override;

private:
    std::optional<std::string> m_message;
};

// Each derived class adds no state: the type is the information.
#define MIRELTA_DERIVED_EXCEPTION(Name)                                                                      \
    class Name : public CHLCException                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(const char* message) : CHLCException(message) {}                                       \
        explicit Name(const std::string& message) : CHLCException(message) {}                                \
    }

// Invalid data, missing settings and failed runs in the program's own code.
MIRELTA_DERIVED_EXCEPTION(CQXException);
// Thrown by SplitNested.
MIRELTA_DERIVED_EXCEPTION(CStringException);
// Thrown by the XML helpers.
MIRELTA_DERIVED_EXCEPTION(CXMLException);
// Thrown by the template processor.
MIRELTA_DERIVED_EXCEPTION(CTemplateException);
// Thrown by the engine-language formatter.
MIRELTA_DERIVED_EXCEPTION(CFormatException);

#undef MIRELTA_DERIVED_EXCEPTION
