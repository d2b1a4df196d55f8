/*
 * Checks the record that describes one TVX request and its result files, and the text of a fault
 * or warning. The record is built with its address, output directory, project and serial; query
 * parameters are then appended one by one, and the output directory may be filled in later from a
 * session file path. Result file paths are derived from these fields on request.
 */
#include "core/exceptions.h"
#include "core/quarnel_faults.h"
#include "core/tvx_information.h"

#include <gtest/gtest.h>

namespace
{
// Fixes the address and leaves the excluded traits empty, so each test states only the fields it
// depends on.
CTVXInformation MakeRecord(const char* outputDirectory, std::int32_t projectId, std::int32_t serial,
                           bool mayDefault = false)
{
    return CTVXInformation("http://tvx/api", outputDirectory, "", projectId, serial, mayDefault);
}
} // namespace

TEST(TVXInformation, ConstructedFields)
{
    const CTVXInformation record("http://tvx/api", "/out", "T1,T2", 42, 26, true);
    EXPECT_EQ(record.GetWebApiUrl(), "http://tvx/api");
    EXPECT_EQ(record.GetOutputDirectory(), "/out");
    EXPECT_EQ(record.GetExcludedTraits(), "T1,T2");
    EXPECT_EQ(record.GetProjectId(), 42);
    EXPECT_EQ(record.GetOutputSerial(), 26);
    EXPECT_EQ(record.GetQueryParameters(), "");
    EXPECT_EQ(record.GetResponseText(), "");
    EXPECT_FALSE(record.IsOutputDirectoryDefaulted());
}

TEST(TVXInformation, ResultFilePaths)
{
    struct Case
    {
        const char* outputDirectory;
        std::int32_t projectId;
        std::int32_t serial;
        std::int32_t kind;
        std::int32_t environment;
        const char* expected;
    };
    // The project number is written in decimal and the serial in lower-case hexadecimal: 26 gives
    // 1a and 255 gives ff. Environment 0 leaves out the E part, and kinds outside the known ones,
    // 9 and -1, use the TVXOutput name. A trailing separator is not doubled, and an empty
    // directory gives an empty path.
    const Case cases[] = {
        {"/out", 42, 26, CTVXInformation::eSummary, 0, "/out/TVXSummary_42_1a.csv"},
        {"/out", 42, 26, CTVXInformation::eSummary, 3, "/out/TVXSummary_E3_42_1a.csv"},
        {"D:\\out", 42, 26, CTVXInformation::eSummary, 0, "D:/out/TVXSummary_42_1a.csv"},
        {"D:\\out", 42, 26, CTVXInformation::eSummary, 3, "D:/out/TVXSummary_E3_42_1a.csv"},
        {"/out/", 42, 26, CTVXInformation::eOutput, 0, "/out/TVXOutput_42_1a.csv"},
        {"/out\\", 7, 1, CTVXInformation::eOutlier, 0, "/out/TVXOutlier_7_1.csv"},
        {"/out", -1, 255, 9, 0, "/out/TVXOutput_-1_ff.csv"},
        {"/out", 5, 16, -1, 12, "/out/TVXOutput_E12_5_10.csv"},
        {"", 42, 26, CTVXInformation::eSummary, 0, ""},
    };
    for (const Case& c : cases)
    {
        const CTVXInformation record = MakeRecord(c.outputDirectory, c.projectId, c.serial);
        EXPECT_EQ(record.GetResultFilePath(c.kind, c.environment), c.expected) << c.outputDirectory;
    }
}

TEST(TVXInformation, QueryParameters)
{
    CTVXInformation record = MakeRecord("", -1, 1);
    record.AddQueryParameter("WorkbenchProjectId", "12");
    // The plain parameter text keeps the value as given; only the encoded form escapes it.
    record.AddQueryParameter("user", "a b&c");
    EXPECT_EQ(record.GetQueryParameters(), "&WorkbenchProjectId=12&user=a b&c");

    // Each pair leaves one side empty. Class template deduction turns the literals into const
    // char*, so both pairs have the same type despite their different lengths.
    for (const auto& [name, value] : {std::pair{"", "v"}, std::pair{"n", ""}})
    {
        try
        {
            record.AddQueryParameter(name, value);
            FAIL() << "accepted an empty name or value";
        }
        catch (const CQXException& error)
        {
            EXPECT_STREQ(error.what(), "Invalid ");
        }
    }
    // The refused calls must not leave a half-written parameter behind.
    EXPECT_EQ(record.GetQueryParameters(), "&WorkbenchProjectId=12&user=a b&c");
    // A request gets each name and value encoded, so the "&" inside a value stays in it.
    EXPECT_EQ(record.GetEncodedQueryParameters(), "&WorkbenchProjectId=12&user=a+b%26c");
}

TEST(TVXInformation, DefaultOutputDirectoryOnlyWhenEmptyAndAllowed)
{
    CTVXInformation defaulted = MakeRecord("", -1, 1, true);
    // The directory is the session file's path up to and including its last slash.
    defaulted.DefaultOutputDirectory("/sessions/today/session.xml");
    EXPECT_EQ(defaulted.GetOutputDirectory(), "/sessions/today/");
    EXPECT_TRUE(defaulted.IsOutputDirectoryDefaulted());

    // A directory that is already set wins even though defaulting is allowed, and the flag stays
    // false.
    CTVXInformation alreadySet = MakeRecord("/out", -1, 1, true);
    alreadySet.DefaultOutputDirectory("/sessions/session.xml");
    EXPECT_EQ(alreadySet.GetOutputDirectory(), "/out");
    EXPECT_FALSE(alreadySet.IsOutputDirectoryDefaulted());

    // Here the directory is empty but defaulting is not allowed, so it stays empty.
    CTVXInformation notAllowed = MakeRecord("", -1, 1, false);
    notAllowed.DefaultOutputDirectory("/sessions/session.xml");
    EXPECT_EQ(notAllowed.GetOutputDirectory(), "");
    EXPECT_FALSE(notAllowed.IsOutputDirectoryDefaulted());
}

TEST(QuarnelFaults, TextByKind)
{
    CQuarnelFaults faults(12, true);
    EXPECT_TRUE(faults.IsPending());
    EXPECT_EQ(faults.GetText(), "Fault 12, code");
    // The fault flag picks the word Fault or Warning, and the code is set independently of it.
    faults.SetFault(false);
    faults.SetCode(-3);
    EXPECT_EQ(faults.GetText(), "Warning -3, code");
}
