/*
 * Feeds hand-built payloads to the engine message dispatch, with the test process itself posing as
 * the engine server, and checks the effects in the recording shell, the keyword lists and the
 * current project. The helpers lay out 32-bit integers, zero-ended texts and a leading kind byte,
 * and the fixture's Dispatch sends the result under this process's id. A return of 1 means the
 * message was accepted, even where it changed nothing, and 0 that it was turned down. Tables of
 * cases cover single messages; the plain tests cover state that builds up over several, such as
 * keyword removal, the armed fault status and the confirmation of output files.
 */
#include "engine/engine_messages.h"
#include "engine/engine_requests.h"
#include "engine/keyword_lists.h"
#include "tests/case_names.h"
#include "tests/engine/engine_test_support.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace
{

using engine_test::EngineLinkEnvironment;
using engine_test::FakeEngineServer;
using engine_test::PeerOfProcess;

// Writes the lowest byte first whatever the host's own order: 0x01020304 becomes 04 03 02 01. The
// cast to unsigned makes the shifts of negative categories plain bit moves, so -1 becomes four FF
// bytes.
std::string Int32Bytes(std::int32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

// The zero byte is built by count, because a "\0" literal would convert to an empty string and add
// nothing.
std::string ZeroEnded(const std::string& text)
{
    return text + std::string(1, '\0');
}

// The count is written as given and not taken from names, so that a case can announce 1000 names
// and send two. With category 0, count 1 and "alpha" the payload is 4 + 4 + 6 = 14 bytes.
std::string AddKeywordsPayload(std::int32_t category, std::int32_t count,
                               std::initializer_list<std::string> names)
{
    std::string payload = Int32Bytes(category) + Int32Bytes(count);
    for (const std::string& name : names)
        payload += ZeroEnded(name);
    return payload;
}

// One kind byte and four code bytes make five, the shortest fault payload the dispatch accepts.
std::string FaultPayload(unsigned char kind, std::int32_t code)
{
    return std::string(1, static_cast<char>(kind)) + Int32Bytes(code);
}

// Every test has a server endpoint in this process, so that this process is the engine server.
class EngineMessagesTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so a missing endpoint is not mistaken
    // for messages being turned down.
    void SetUp() override { ASSERT_TRUE(m_server.listening); }

    int Dispatch(std::uint64_t code, const std::string& payload)
    {
        return DispatchEngineMessage(PeerOfProcess(::getpid()), code, payload);
    }

    // Looks through every bucket, because the entries of one category are spread over the buckets
    // by name. Categories such as 5 or 6 are stored as category 1 with the number as key, so they
    // are counted with EntriesOf(1, 5); entries of category 0, -1 or -2 carry the default key -1.
    std::size_t EntriesOf(std::int32_t category, std::int32_t key = -1) const
    {
        std::size_t count = 0;
        for (std::size_t bucket = 0; bucket < kKeywordBuckets; ++bucket)
            for (const KeywordEntry& entry : GetKeywordLists().Bucket(bucket))
                count += entry.category == category && entry.key == key ? 1 : 0;
        return count;
    }

    // Must stay ahead of m_shell, whose initialiser calls into it. Members are destroyed in
    // reverse, so the server endpoint goes before the environment.
    EngineLinkEnvironment m_environment;
    FakeEngineServer m_server;
    engine_test::CRecordingShell& m_shell = m_environment.shell();
};

TEST_F(EngineMessagesTest, OnlyTheEngineServerIsHeard)
{
    // Process 1 serves as the stranger unless the test itself runs as process 1, as it can in a
    // container; then 2 is used.
    const platform::EndpointPeer stranger = PeerOfProcess(::getpid() == 1 ? 2 : 1);
    EXPECT_EQ(DispatchEngineMessage(stranger, ENGMSG_STATUS_CODE, ZeroEnded("@qxp id=5")), 0);
    // The process id is right here and only the user id differs, which shows that a matching
    // process id is not enough.
    platform::EndpointPeer otherUser = PeerOfProcess(::getpid());
    otherUser.userId = ::geteuid() + 1;
    EXPECT_EQ(DispatchEngineMessage(otherUser, ENGMSG_STATUS_CODE, ZeroEnded("@qxp id=5")), 0);
    EXPECT_EQ(HandleEngineServerPost(stranger, eServerReady, 0, 0), 0);
    EXPECT_TRUE(m_shell.stagesSet.empty());

    // The same payload that was turned down above now gets through, so the zeros came from the
    // sender and not from the text.
    EXPECT_EQ(Dispatch(ENGMSG_STATUS_CODE, ZeroEnded("@qxp id=5")), 1);
    EXPECT_EQ(m_shell.stagesSet, std::vector<std::int32_t>{5});
}

using case_names::operator<<;

struct ResultCase
{
    const char* name;
    std::uint64_t code;
    std::string payload;
    int expected;
};

// Deriving from the plain fixture gives the cases the same server, shell and Dispatch.
class EngineMessageResultTest : public EngineMessagesTest, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(EngineMessageResultTest, HandledOrNot)
{
    EXPECT_EQ(Dispatch(GetParam().code, GetParam().payload), GetParam().expected);
}

// The short payloads sit one byte below what each message needs: 7 where two integers are read, 3
// where one is, and 4 where a kind byte precedes the code. An empty payload is turned down even
// for the otherwise ignored code 9005, while an empty message box is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineMessageResultTest,
    testing::Values(ResultCase{"IgnoredCodesAreAccepted9004", 9004, "x", 1},
                    ResultCase{"IgnoredCodesAreAccepted9012", 9012, "x", 1},
                    ResultCase{"IgnoredCodesAreAccepted9018", 9018, "x", 1},
                    ResultCase{"Code9016IsNotHandled", 9016, "x", 0}, ResultCase{"UnknownCode", 1234, "x", 0},
                    ResultCase{"EmptyPayload", ENGMSG_STATUS_CODE, "", 0},
                    ResultCase{"EmptyIgnoredPayload", 9005, "", 0},
                    ResultCase{"EmptyMessageBoxIsAccepted", ENGMSG_MESSAGE_BOX, "", 1},
                    ResultCase{"AddKeywordsBelow8Bytes", ENGMSG_ADD_KEYWORDS, std::string(7, '\0'), 0},
                    ResultCase{"RemoveKeywordsBelow4Bytes", ENGMSG_REMOVE_KEYWORDS, std::string(3, '\0'), 0},
                    ResultCase{"ResetKeywordsBelow4Bytes", ENGMSG_RESET_KEYWORDS, std::string(3, '\0'), 0},
                    ResultCase{"FaultBelow5Bytes", ENGMSG_COMMAND_ERROR, std::string(4, '\0'), 0},
                    ResultCase{"FaultOf5Bytes", ENGMSG_COMMAND_ERROR, std::string(5, '\0'), 1}),
    engine_test::CaseName<ResultCase>);

TEST_F(EngineMessagesTest, TextsEndAtTheirZeroByteOrTheByteCount)
{
    // The folder is 11 + 300 = 311 characters with no zero byte, and has to arrive uncut.
    const std::string longFolder = "/home/user/" + std::string(300, 'w');
    EXPECT_EQ(Dispatch(ENGMSG_WORKING_DIRECTORY, longFolder), 1);
    // The text ends at the first zero byte, so "garbage" must not reach the shell.
    EXPECT_EQ(Dispatch(ENGMSG_WORKING_DIRECTORY, ZeroEnded("/data") + "garbage"), 1);
    EXPECT_EQ(m_shell.workingFolders, (std::vector<std::string>{longFolder, "/data"}));

    EXPECT_EQ(Dispatch(ENGMSG_OUTPUT_TEXT, "PRINT x"), 1);
    EXPECT_EQ(Dispatch(ENGMSG_OUTPUT_TEXT, ZeroEnded("PRINT y") + "tail"), 1);
    EXPECT_EQ(m_shell.inputAppended, (std::vector<std::string>{"PRINT x", "PRINT y"}));

    // A status line without its zero byte still reads to the byte count.
    EXPECT_EQ(Dispatch(ENGMSG_STATUS_CODE, "@qxp id=42"), 1);
    EXPECT_EQ(m_shell.stagesSet, std::vector<std::int32_t>{42});
}

// A row gives the payload and the state expected afterwards. The return value has no field, as it
// is 1 in every row, even when nothing is added.
struct KeywordCase
{
    const char* name;
    std::string payload;
    std::size_t expectedEntries;
    // Follows from the category and not from the number of entries: a count of 0 in an allowed
    // category still recolours.
    bool recoloured;
    long storedBeforeFailure = -1; // entries stored before one runs out of memory; -1 none does
};

class AddKeywordsTest : public EngineMessagesTest, public testing::WithParamInterface<KeywordCase>
{
};

TEST_P(AddKeywordsTest, AddsWhatTheCategoryAllows)
{
    // This setting outlives the call, so it is put back to -1 straight after the dispatch and
    // before any check that could leave the test early.
    FailKeywordEntriesAfter(GetParam().storedBeforeFailure);
    EXPECT_EQ(Dispatch(ENGMSG_ADD_KEYWORDS, GetParam().payload), 1);
    FailKeywordEntriesAfter(-1);
    EXPECT_EQ(GetKeywordLists().CountEntries(), GetParam().expectedEntries);
    // One recolouring is expected for the whole message, however many names it adds.
    EXPECT_EQ(m_shell.recolourings, GetParam().recoloured ? 1 : 0);
    if (GetParam().storedBeforeFailure < 0)
    {
        EXPECT_TRUE(m_shell.messages.empty());
        return;
    }
    // Fatal when the size differs, because the next lines index the first message.
    ASSERT_EQ(m_shell.messages.size(), 1u);
    EXPECT_EQ(m_shell.messages[0].text, "Error creating keyword list.");
    EXPECT_EQ(m_shell.messages[0].kind, 2);
}

// Categories 11 and -3 are accepted but neither add nor recolour. "Alpha" and "ALPHA" count as one
// name under category 0 and as two under 5. A name starting with a digit is passed over without
// ending the list, so three names leave two entries. The announced count is an upper limit: with
// 1000 announced and two sent, reading stops at the payload's end.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddKeywordsTest,
    testing::Values(KeywordCase{"CategoryElevenAddsNothing", AddKeywordsPayload(11, 1, {"alpha"}), 0, false},
                    KeywordCase{"BuiltInCategoryAddsNothing", AddKeywordsPayload(-3, 1, {"alpha"}), 0, false},
                    KeywordCase{"CaseTwinsUnderCategoryZeroAddOne",
                                AddKeywordsPayload(0, 2, {"Alpha", "ALPHA"}), 1, true},
                    KeywordCase{"CaseTwinsUnderCategoryFiveAddTwo",
                                AddKeywordsPayload(5, 2, {"Alpha", "ALPHA"}), 2, true},
                    KeywordCase{"DigitInitialNameIsSkipped",
                                AddKeywordsPayload(0, 3, {"first", "9second", "third"}), 2, true},
                    KeywordCase{"PercentAndUnderscoreNames", AddKeywordsPayload(-1, 2, {"%cd", "_x"}), 2,
                                true},
                    KeywordCase{"CountZeroAddsNothing", AddKeywordsPayload(0, 0, {"alpha"}), 0, true},
                    KeywordCase{"CountBeyondThePayloadStopsAtItsEnd",
                                AddKeywordsPayload(-2, 1000, {"alpha", "beta"}), 2, true},
                    KeywordCase{"LastNameWithoutZeroByte", AddKeywordsPayload(0, 1, {}) + "gamma", 1, true},
                    // The second entry finds no memory: an error box, and that name alone is left out.
                    KeywordCase{"NameWithoutMemoryIsSkipped",
                                AddKeywordsPayload(0, 3, {"first", "second", "third"}), 2, true, 1}),
    engine_test::CaseName<KeywordCase>);

TEST_F(EngineMessagesTest, StartFillsTheListsWithTheBuiltInDirectivesOnly)
{
    // Left in the lists on purpose: InitKeywordLists has to drop it, which both the total and the
    // category check below would otherwise reveal.
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(0, 1, {"leftover"}));
    InitKeywordLists();
    EXPECT_EQ(GetKeywordLists().CountEntries(), 238u + 3u);
    for (std::size_t bucket = 0; bucket < kKeywordBuckets; ++bucket)
        for (const KeywordEntry& entry : GetKeywordLists().Bucket(bucket))
            EXPECT_EQ(entry.category, kBuiltInKeyword) << entry.text;

    // The names starting with a percent sign share bucket 26, and their order is checked along
    // with their spelling.
    std::vector<std::string> percent;
    for (const KeywordEntry& entry : GetKeywordLists().Bucket(26))
        percent.push_back(entry.text);
    EXPECT_EQ(percent, (std::vector<std::string>{"%CD", "%LOG", "%SLEEP", "%MESSAGEBOX"}));
    // The help index's order within a bucket, its own spellings kept.
    const auto& a = GetKeywordLists().Bucket(0);
    // Fatal when too short, since fixed positions are read next.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0].text, "ADD");
    EXPECT_EQ(a[1].text, "ADDPOINTS");
    EXPECT_EQ(a.back().text, "AXIS");
    // The lookup is exact, so "reading" has to be stored in lower case although its neighbours in
    // other buckets are capitals.
    const auto& r = GetKeywordLists().Bucket(KeywordBucket('r'));
    EXPECT_NE(std::find_if(r.begin(), r.end(), [](const KeywordEntry& e) { return e.text == "reading"; }),
              r.end());

    FreeKeywordLists();
    EXPECT_EQ(GetKeywordLists().CountEntries(), 0u);
}

TEST_F(EngineMessagesTest, AddedEntriesTakeTheirCategoryKeyAndPlace)
{
    // Appended first but expected last: names from the engine go in front of what the bucket
    // holds, the newest foremost. The order becomes the long name, "anything", "ANOVA".
    GetKeywordLists().AppendBuiltIn("ANOVA");
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(0, 1, {"anything"}));
    // The name has 9 + 40 = 49 characters and is expected back cut to kMaxKeywordText. Its
    // category 7 turns into category 1 with key 7.
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(7, 1, {"aLongName" + std::string(40, 'n')}));
    const auto& bucket = GetKeywordLists().Bucket(0);
    ASSERT_EQ(bucket.size(), 3u);
    EXPECT_EQ(bucket[0].category, 1);
    EXPECT_EQ(bucket[0].key, 7);
    EXPECT_EQ(bucket[0].text.size(), kMaxKeywordText);
    EXPECT_EQ(bucket[1].text, "anything");
    EXPECT_EQ(bucket[1].category, 0);
    EXPECT_EQ(bucket[1].key, -1);
    // The match length is separate from the text's length: "anything" has eight letters and is
    // stored whole.
    EXPECT_EQ(bucket[1].matchLength, 4);
    EXPECT_EQ(bucket[2].text, "ANOVA");
    EXPECT_EQ(bucket[2].category, kBuiltInKeyword);
}

TEST_F(EngineMessagesTest, RemovingKeywords)
{
    // The built-in entry has to outlast every step below. With the seven names added next, the
    // lists start at eight entries.
    GetKeywordLists().AppendBuiltIn("PRINT");
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(5, 2, {"five", "Fives"}));
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(6, 1, {"six"}));
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(0, 2, {"Zero", "zed"}));
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(-1, 1, {"minus"}));
    Dispatch(ENGMSG_ADD_KEYWORDS, AddKeywordsPayload(-2, 1, {"minustwo"}));

    // Without a name, the removal takes the whole category: "five" and "Fives" go, "six" stays,
    // and six entries are left.
    EXPECT_EQ(Dispatch(ENGMSG_REMOVE_KEYWORDS, Int32Bytes(5)), 1);
    EXPECT_EQ(EntriesOf(1, 5), 0u);
    EXPECT_EQ(EntriesOf(1, 6), 1u);
    // Naming an entry of category -1 is accepted but removes nothing, so "minus" is still counted.
    EXPECT_EQ(Dispatch(ENGMSG_REMOVE_KEYWORDS, Int32Bytes(-1) + "minus"), 1);
    EXPECT_EQ(EntriesOf(-1), 1u);
    // Under category 0 the name is matched without regard to case, so "ZERO" takes out "Zero" and
    // leaves "zed".
    EXPECT_EQ(Dispatch(ENGMSG_REMOVE_KEYWORDS, Int32Bytes(0) + "ZERO"), 1);
    EXPECT_EQ(EntriesOf(0), 1u);

    // Resetting 0 or 11 is accepted without effect. The five entries counted after both are PRINT,
    // six, zed, minus and minustwo.
    EXPECT_EQ(Dispatch(ENGMSG_RESET_KEYWORDS, Int32Bytes(0)), 1);
    EXPECT_EQ(Dispatch(ENGMSG_RESET_KEYWORDS, Int32Bytes(11)), 1);
    EXPECT_EQ(GetKeywordLists().CountEntries(), 5u);
    EXPECT_EQ(Dispatch(ENGMSG_RESET_KEYWORDS, Int32Bytes(-2)), 1);
    EXPECT_EQ(EntriesOf(-2), 0u);
    // After -2 and 6 are reset, PRINT, zed and minus remain, so the clearing that follows still
    // has two engine names to remove.
    EXPECT_EQ(Dispatch(ENGMSG_RESET_KEYWORDS, Int32Bytes(6)), 1);
    EXPECT_EQ(EntriesOf(1, 6), 0u);

    // A server start removes every keyword the engine added, and only those.
    ClearEngineKeywords();
    EXPECT_EQ(GetKeywordLists().CountEntries(), 1u);
    EXPECT_EQ(EntriesOf(kBuiltInKeyword), 1u);
}

struct BoxCase
{
    const char* name;
    std::string payload;
    // Expected from the payload's first byte; the caption and the message follow it as two
    // zero-ended texts.
    EEngineBoxIcon icon;
    const char* caption;
    const char* message;
};

class EngineMessageBoxTest : public EngineMessagesTest, public testing::WithParamInterface<BoxCase>
{
};

TEST_P(EngineMessageBoxTest, ShowsTheBox)
{
    EXPECT_EQ(Dispatch(ENGMSG_MESSAGE_BOX, GetParam().payload), 1);
    // Fatal unless exactly one box was recorded, as the checks below read its fields.
    ASSERT_EQ(m_shell.engineBoxes.size(), 1u);
    EXPECT_EQ(m_shell.engineBoxes[0].icon, GetParam().icon);
    EXPECT_EQ(m_shell.engineBoxes[0].caption, GetParam().caption);
    EXPECT_EQ(m_shell.engineBoxes[0].message, GetParam().message);
}

// Bytes 1 to 4 choose an icon, and the rows with 9 and 0 get none. An empty or absent caption
// becomes "Quarnel", and an empty or absent message becomes the fault text. "\x01" and "Cut" are
// separate literals because a hex escape runs on through hex digits and would swallow the C.
// IconOnly builds its zero byte by count, since a literal would give an empty payload.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineMessageBoxTest,
    testing::Values(
        BoxCase{"Information", "\x01" + ZeroEnded("Title") + ZeroEnded("Text"), EEngineBoxIcon::eInformation,
                "Title", "Text"},
        BoxCase{"Warning", "\x02" + ZeroEnded("T") + "M", EEngineBoxIcon::eWarning, "T", "M"},
        BoxCase{"Error", "\x03" + ZeroEnded("T") + ZeroEnded("M"), EEngineBoxIcon::eError, "T", "M"},
        BoxCase{"Question", "\x04" + ZeroEnded("T") + ZeroEnded("M"), EEngineBoxIcon::eQuestion, "T", "M"},
        BoxCase{"OtherIconNone", "\x09" + ZeroEnded("T") + ZeroEnded("M"), EEngineBoxIcon::eNone, "T", "M"},
        BoxCase{"EmptyCaption", "\x01" + ZeroEnded("") + ZeroEnded("M"), EEngineBoxIcon::eInformation,
                "Quarnel", "M"},
        BoxCase{"EmptyMessage", "\x01" + ZeroEnded("T") + ZeroEnded(""), EEngineBoxIcon::eInformation, "T",
                "Fault: no message set in %message"},
        BoxCase{"CaptionWithoutZeroByte",
                "\x01"
                "Cut",
                EEngineBoxIcon::eInformation, "Cut", "Fault: no message set in %message"},
        BoxCase{"IconOnly", std::string(1, '\0'), EEngineBoxIcon::eNone, "Quarnel",
                "Fault: no message set in %message"}),
    engine_test::CaseName<BoxCase>);

TEST_F(EngineMessagesTest, EmptyMessageBoxPayloadShowsNothing)
{
    // No byte at all differs from a lone icon byte, which does show a box with the default caption
    // and message.
    EXPECT_EQ(Dispatch(ENGMSG_MESSAGE_BOX, ""), 1);
    EXPECT_TRUE(m_shell.engineBoxes.empty());
}

TEST_F(EngineMessagesTest, FaultsAndWarnings)
{
    // Without a project nothing happens.
    EXPECT_EQ(Dispatch(ENGMSG_COMMAND_ERROR, FaultPayload(0, 12)), 1);
    EXPECT_TRUE(m_shell.errorNotices.empty());

    // The project starts with its fault status armed, so the first report needs no call to
    // ArmFaultStatus.
    CProject* project = CreateCurrentProject(CProject::eSEA);
    ASSERT_TRUE(project->IsFaultPending());
    // A kind that is neither 0 (fault) nor 1 (warning) is dropped and leaves the status armed for
    // a later report.
    Dispatch(ENGMSG_COMMAND_ERROR, FaultPayload(2, 12));
    EXPECT_TRUE(project->IsFaultPending());
    EXPECT_TRUE(m_shell.errorNotices.empty());

    // All four bytes differ, so the decimal text also proves the byte order: 0x01020304 is
    // 16909060, while reading it reversed would give 67305985.
    Dispatch(ENGMSG_COMMAND_ERROR, FaultPayload(1, 0x01020304));
    EXPECT_FALSE(project->IsFaultPending());
    EXPECT_EQ(project->GetFaultText(), "Warning 16909060, code");
    EXPECT_EQ(m_shell.errorNotices, std::vector<bool>{false});

    // Only the first report after arming is kept.
    Dispatch(ENGMSG_COMMAND_ERROR, FaultPayload(0, 9));
    EXPECT_EQ(project->GetFaultText(), "Warning 16909060, code");
    project->ArmFaultStatus();
    Dispatch(ENGMSG_COMMAND_ERROR, FaultPayload(0, 9));
    EXPECT_EQ(project->GetFaultText(), "Fault 9, code");
    // Two notices for three reports: the one that came while the status was not armed raised no
    // notice either.
    EXPECT_EQ(m_shell.errorNotices, (std::vector<bool>{false, true}));
}

TEST_F(EngineMessagesTest, ServerOutputFilesAreAppendedAndAcknowledged)
{
    std::string path;
    const std::string prefix = "Q221S";
    // The number names the file: the same 0x2a goes into the post below, from which the handler
    // has to find this path again.
    platform::MakeTempFileName(0x2a, path, prefix);
    engine_test::WriteFile(path, "Output of the engine\n");
    // No file was made for 0x2b, so the result is 0, unlike the -1 for a file whose text the shell
    // would not take.
    EXPECT_EQ(AppendServerOutputFile(0x2b), 0);
    EXPECT_EQ(HandleEngineServerPost(PeerOfProcess(::getpid()), eServerOutputFile, 0x2a, 0), 1);
    EXPECT_EQ(m_shell.output, "Output of the engine\n");
    // What was sent to the server endpoint is looked at only after pumping. The single message
    // belongs to 0x2a, so the attempt with 0x2b confirmed nothing.
    m_server.Pump();
    ASSERT_EQ(m_server.messages.size(), 1u);
    EXPECT_EQ(std::get<0>(m_server.messages[0]), eOutputFileTaken);
}

// The server deletes a file it is told was taken, so output that nobody saw is never confirmed;
// a file that is gone is, so that the server's list of announced files stays in step.
TEST_F(EngineMessagesTest, OnlyOutputThatWasShownOrIsGoneIsConfirmed)
{
    std::string path;
    platform::MakeTempFileName(0x2c, path, "Q221S");
    engine_test::WriteFile(path, "Output nobody saw\n");
    // Makes the shell refuse the text although the file exists and can be read.
    m_shell.showsOutput = false;
    EXPECT_EQ(AppendServerOutputFile(0x2c), -1);
    EXPECT_FALSE(TakeServerOutputFile(0x2c));
    m_server.Pump();
    // Checked after pumping, so an empty list means that no confirmation was sent and not that one
    // is still waiting.
    EXPECT_TRUE(m_server.messages.empty());

    EXPECT_TRUE(TakeServerOutputFile(0x2d)) << "a file that is not there";
    m_shell.showsOutput = true;
    // The refused file has to be still in place, so that a second attempt delivers its whole text.
    EXPECT_TRUE(TakeServerOutputFile(0x2c));
    EXPECT_EQ(m_shell.output, "Output nobody saw\n");
    m_server.Pump();
    // One confirmation is for the absent 0x2d and one for 0x2c, now that it was shown; the two
    // refused attempts added none.
    EXPECT_EQ(m_server.messages.size(), 2u);
}

} // namespace
