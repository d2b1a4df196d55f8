/*
 * Checks that the exception classes keep their own copy of the message and can be caught through
 * their common base.
 */
#include "core/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessageIsCopiedAndNullGivesUnknown)
{
    std::string text = "Invalid data";
    CQXException error(text);
    text = "changed";
    EXPECT_STREQ(error.what(), "Invalid data");

    // The cast selects the constructor that takes a C string. Null gets a default text, while an
    // empty message stays empty.
    EXPECT_STREQ(CHLCException(static_cast<const char*>(nullptr)).what(), "Unknown exception");
    EXPECT_STREQ(CXMLException("").what(), "");

    CTemplateException copy = CTemplateException("x");
    EXPECT_STREQ(copy.what(), "x");
}

TEST(Exceptions, DerivedTypesAreCaughtAsBase)
{
    try
    {
        throw CStringException("Recurse in and out characters mismatch");
    }
    catch (const CHLCException& error)
    {
        EXPECT_STREQ(error.what(), "Recurse in and out characters mismatch");
        // Catching by reference keeps the thrown type, which this cast confirms.
        EXPECT_NE(dynamic_cast<const CStringException*>(&error), nullptr);
        return;
    }
    FAIL() << "not caught as CHLCException";
}
