/*
 * Exercises the registry settings functions against a settings store on disk: which product and
 * version they settle on, which key path follows from that, and what reads, writes and failures
 * return. The functions take no handle, so mode, edition and program path persist between calls;
 * the fixture therefore resets them around each test and points the library at a scratch program
 * folder. The usual order is program folder, then optional version files, then
 * InitRegistrySettings, then reads and writes. Results are checked through the library and, where
 * types or side effects matter, by opening the store directly.
 */
#include "core/registry_settings.h"
#include "platform/named_lock.h"
#include "platform/settings_store.h"
#include "tests/platform/forked_child.h"
#include "tests/platform/scratch_environment.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const std::string kOptionsPath = "Software\\Halcyr\\Mirelta\\v1.0\\Options";

// Every test starts from an uninitialised library whose program sits in a scratch folder, with
// the user's configuration folder moved into the scratch folder too.
class RegistrySettingsTest : public testing::Test
{
protected:
    // The folder has to exist before UseProgramFolder runs, because opening a file for writing
    // does not create missing directories. Afterwards the folder holds an empty "mirelta", which
    // is enough to be detected as the program; InitRegistrySettings is left to each test.
    void SetUp() override
    {
        fs::create_directory(m_programFolder);
        UseProgramFolder(m_programFolder, {"mirelta"});
    }

    // The library's state outlives the fixture object, so the program path is cleared as well as
    // the settings. Otherwise a later test in the same process could inherit a path into this
    // test's scratch folder.
    void TearDown() override
    {
        ResetRegistrySettings();
        SetRegistryProgramPath("");
    }

    // Puts the named (empty) files into `folder` and makes the library's program "mirelta" there.
    void UseProgramFolder(const std::string& folder, const std::vector<std::string>& files)
    {
        // Opening the stream creates the file, or empties it if it is already there. Files from an
        // earlier call stay: a test that names only "quarnel" still has the "mirelta" from SetUp
        // beside it.
        for (const std::string& file : files)
            std::ofstream(folder + "/" + file).flush();
        // Whatever was decided for the previous folder is dropped before the new path is set. The
        // path may name a file that does not exist, which the detection test with an empty folder
        // relies on.
        ResetRegistrySettings();
        SetRegistryProgramPath(folder + "/mirelta");
    }

    // The version of an executable is a line of text in a file beside it, so "quarnel" gets
    // "quarnel.version". A second call replaces the text, which lets a test change the version
    // between two initialisations.
    static void WriteVersion(const std::string& executable, const std::string& version)
    {
        std::ofstream(executable + ".version") << version << "\n";
    }

    // Gives direct access to the stored keys and values, independent of the library's current mode
    // and edition. Full key paths are therefore needed here, while the library functions take only
    // the last part.
    static platform::SettingsStore Store()
    {
        return platform::SettingsStore(platform::SettingsStore::UserStorePath());
    }

    // Uses EXPECT_EQ because ASSERT_EQ returns without a value and so cannot stand in a function
    // that returns a string. When the call fails, the test goes on with the path as it was left,
    // and the comparison in the caller fails too.
    static std::string PathOf(const char* keyName)
    {
        std::string path;
        EXPECT_EQ(BuildRegistryPath(keyName, path), kRegistryOk);
        return path;
    }

    // Must stay declared before m_programFolder, whose initialiser calls scratch(): members are
    // initialised in the order of their declaration.
    test_support::IsolatedUserFolders m_folders;
    const std::string m_programFolder = m_folders.scratch() / "bin";
};

// The output variables start with recognisable values, so the checks at the end show that a
// refused call leaves them alone. The configuration folder must not appear either, which shows
// that the refused writes did not reach the disk.
TEST_F(RegistrySettingsTest, BeforeInitialisationEveryOperationReturnsOneAndTouchesNothing)
{
    std::int32_t number = 7;
    std::string text = "untouched";
    std::string path = "untouched";
    EXPECT_EQ(SetRegistryMode(2), kRegistryNotInitialised);
    EXPECT_EQ(RegistryKeyExists("Options"), kRegistryNotInitialised);
    EXPECT_EQ(ReadRegistryInt("Options", "RTFOutput", 5, number), kRegistryNotInitialised);
    EXPECT_EQ(ReadRegistryString("Options", "SuffixedIdentifiers", "d", text, 10), kRegistryNotInitialised);
    EXPECT_EQ(WriteRegistryInt("Options", "RTFOutput", 1), kRegistryNotInitialised);
    EXPECT_EQ(WriteRegistryString("Options", "SuffixedIdentifiers", "False"), kRegistryNotInitialised);
    // The check for initialisation comes before the check for null arguments. The same nulls give
    // kRegistryNullArgument once the library is initialised.
    EXPECT_EQ(WriteRegistryString(nullptr, nullptr, nullptr), kRegistryNotInitialised);
    EXPECT_EQ(CreateRegistryPath(path), kRegistryNotInitialised);
    EXPECT_EQ(BuildRegistryPath("Options", path), kRegistryNotInitialised);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(path, "untouched");
    EXPECT_FALSE(fs::exists(m_folders.configFolder()));
}

// Each valid mode is set first and then followed by the invalid ones, so that an invalid mode is
// seen to keep the current mode and not merely to fall back to a fixed one.
TEST_F(RegistrySettingsTest, KeyPathsOfTheThreeModesAndModesOutOfRangeAreIgnored)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    const struct
    {
        int mode;
        std::string path;
    } cases[] = {
        {kRegistryServerMode, "Software\\Halcyr\\Mirelta\\v1.0\\Server\\Options"},
        {kRegistryPlotvaneMode, "Software\\Halcyr\\Mirelta\\v1.0\\Plotvane\\Options"},
        {kRegistryProgramMode, kOptionsPath},
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(SetRegistryMode(testCase.mode), kRegistryOk);
        EXPECT_EQ(PathOf("Options"), testCase.path);
        // A mode outside 1 to 3 still returns kRegistryOk, so a caller cannot tell from the status
        // that nothing changed. Only the path shows it.
        for (const int ignored : {0, 4, -1})
        {
            EXPECT_EQ(SetRegistryMode(ignored), kRegistryOk);
            EXPECT_EQ(PathOf("Options"), testCase.path) << "after mode " << ignored;
        }
    }

    // The loop ended in program mode, so the server path here can only come from the mode given to
    // InitRegistrySettings.
    ASSERT_EQ(InitRegistrySettings(kRegistryServerMode), kRegistryOk);
    EXPECT_EQ(PathOf("Options"), "Software\\Halcyr\\Mirelta\\v1.0\\Server\\Options");
    // Drops server mode again, so that the next call shows where an initialisation with the
    // ignored mode 0 ends up from a fresh state: on the path of program mode.
    ResetRegistrySettings();
    ASSERT_EQ(InitRegistrySettings(0), kRegistryOk);
    EXPECT_EQ(PathOf("Options"), kOptionsPath);
}

// One folder content and the product it must be taken for. A name with a trailing slash stands for
// a directory, the others for empty files.
struct DetectionCase
{
    std::vector<std::string> files;
    RegistryProductExecutable found;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// DetectionCase. It makes a failing case show its file names.
void PrintTo(const DetectionCase& testCase, std::ostream* out)
{
    *out << (testCase.files.empty() ? std::string("nothing") : testing::PrintToString(testCase.files));
}

class ProductDetectionTest : public RegistrySettingsTest, public testing::WithParamInterface<DetectionCase>
{
};

// Works in a folder of its own because SetUp has already put "mirelta" into the program folder,
// where the case without any files could not be tested.
TEST_P(ProductDetectionTest, LooksForOurExecutableNamesBesideTheProgram)
{
    const std::string folder = m_folders.scratch() / "detect";
    fs::create_directory(folder);
    for (const std::string& file : GetParam().files)
    {
        if (file.ends_with("/"))
            fs::create_directory(folder + "/" + file);
        else
            std::ofstream(folder + "/" + file).flush();
    }
    // The empty list keeps the folder exactly as the case describes it. The program path becomes
    // "detect/mirelta" even in cases that have no such file.
    UseProgramFolder(folder, {});
    EXPECT_EQ(DetectProductExecutable(), GetParam().found);
}

// "quarnel" decides for the engine even when "mirelta" is there too, while "QUARNSERVER" beside
// "mirelta" changes nothing. Names must match exactly, so "Quarnel.exe" does not count, and
// neither does a directory called "mirelta".
INSTANTIATE_TEST_SUITE_P(
    Folders, ProductDetectionTest,
    testing::Values(DetectionCase{{}, kNoProductExecutableFound},
                    DetectionCase{{"mirelta"}, kProgramExecutableFound},
                    DetectionCase{{"mirelta", "mirelta.version", "QUARNSERVER", "QUARNSERVER.version"},
                                  kProgramExecutableFound},
                    DetectionCase{{"quarnel"}, kEngineExecutableFound},
                    DetectionCase{{"mirelta", "quarnel"}, kEngineExecutableFound},
                    DetectionCase{{"Mirelta.exe", "Quarnel.exe"}, kNoProductExecutableFound},
                    DetectionCase{{"mirelta/"}, kNoProductExecutableFound}));

// The engine server beside the program does not make it the engine product as long as "quarnel" is
// absent. No version file is written here, so this product's v1.0 path does not depend on one.
TEST_F(RegistrySettingsTest, ACorrectlyBuiltTreeBelongsToThisProgram)
{
    UseProgramFolder(m_programFolder, {"mirelta", "QUARNSERVER"});
    EXPECT_EQ(DetectProductExecutable(), kProgramExecutableFound);
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    EXPECT_EQ(PathOf("Options"), kOptionsPath);
}

// One initialisation of the engine product. An absent version means that no version file is
// written at all, which is not the same as an empty file.
struct EngineCase
{
    int mode;
    std::optional<std::string> programVersion; // of "quarnel", the running program here
    std::optional<std::string> serverVersion;  // of "QUARNSERVER"
    RegistryStatus status;
    // The path of the key "Options" after the initialisation, or "none" when it fails and
    // BuildRegistryPath leaves its output alone.
    std::string optionsPath;
};

void PrintTo(const EngineCase& testCase, std::ostream* out)
{
    *out << "mode " << testCase.mode << ", program " << testCase.programVersion.value_or("without version")
         << ", server " << testCase.serverVersion.value_or("without version");
}

class EngineProductTest : public RegistrySettingsTest, public testing::WithParamInterface<EngineCase>
{
};

TEST_P(EngineProductTest, BothExecutablesBesideTheProgramGiveTheEngineProduct)
{
    const EngineCase& testCase = GetParam();
    UseProgramFolder(m_programFolder, {"mirelta", "quarnel", "QUARNSERVER"});
    // UseProgramFolder has just made "mirelta" the running program. The cases are about "quarnel"
    // running, with its version file beside it, so the path is set once more before the
    // initialisation.
    SetRegistryProgramPath(m_programFolder + "/quarnel");
    if (testCase.programVersion)
        WriteVersion(m_programFolder + "/quarnel", *testCase.programVersion);
    if (testCase.serverVersion)
        WriteVersion(m_programFolder + "/QUARNSERVER", *testCase.serverVersion);

    EXPECT_EQ(InitRegistrySettings(testCase.mode), testCase.status);
    // The status of BuildRegistryPath is not checked because the path tells both outcomes apart:
    // after a failed initialisation "none" is still there.
    std::string path = "none";
    BuildRegistryPath("Options", path);
    EXPECT_EQ(path, testCase.optionsPath);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, EngineProductTest,
    testing::Values(
        EngineCase{1, "12.0.3.1", std::nullopt, kRegistryOk, "Software\\Halcyr\\Quarnel\\v12.0\\Options"},
        EngineCase{1, "6.1.0.0", "1.0.0.0", kRegistryOk, "Software\\Halcyr\\Quarnel\\v6.0\\Options"},
        EngineCase{3, "19.0.0.0", std::nullopt, kRegistryOk,
                   "Software\\Halcyr\\Quarnel\\v19.0\\Plotvane\\Options"},
        // In mode 2 the engine server's version decides, not the program's.
        EngineCase{2, "5.0.0.0", "7.2.0.0", kRegistryOk, "Software\\Halcyr\\Quarnel\\v7.0\\Server\\Options"},
        EngineCase{2, "7.0.0.0", std::nullopt, kRegistryNotInitialised, "none"},
        // Major version 1 has no edition of its own.
        EngineCase{1, "1.7.0.0", std::nullopt, kRegistryOk, "Software\\Halcyr\\Quarnel\\Options"},
        EngineCase{1, "5.9.0.0", std::nullopt, kRegistryNotInitialised, "none"},
        EngineCase{1, "20.0.0.0", std::nullopt, kRegistryNotInitialised, "none"},
        EngineCase{1, "12", std::nullopt, kRegistryNotInitialised, "none"},
        EngineCase{1, std::nullopt, "12.0.0.0", kRegistryNotInitialised, "none"}));

// Initialises three times without a reset in between, because the point is what a later
// initialisation keeps from an earlier one. Rewriting the version file is enough to change the
// outcome, so the file is read again on each initialisation.
TEST_F(RegistrySettingsTest, EngineVersionOneKeepsTheEditionAndModeItHadAndAnUnknownOneUninitialises)
{
    UseProgramFolder(m_programFolder, {"quarnel"});
    SetRegistryProgramPath(m_programFolder + "/quarnel");
    WriteVersion(m_programFolder + "/quarnel", "8.0.0.0");
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    // Plotvane mode differs from the mode passed to the next initialisation. That makes it visible
    // which of the two survives.
    ASSERT_EQ(SetRegistryMode(kRegistryPlotvaneMode), kRegistryOk);

    WriteVersion(m_programFolder + "/quarnel", "1.7.0.0");
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    EXPECT_EQ(PathOf("Save"), "Software\\Halcyr\\Quarnel\\v8.0\\Plotvane\\Save");

    // An unknown version leaves the library uninitialised, whatever an earlier call decided.
    WriteVersion(m_programFolder + "/quarnel", "3.0.0.0");
    EXPECT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryNotInitialised);
    EXPECT_EQ(RegistryKeyExists("Save"), kRegistryNotInitialised);
}

// Values are read back through the library and then looked up in the store, since a round trip
// alone would not show whether a number was stored as an integer or as text.
TEST_F(RegistrySettingsTest, IntegersAndTextsAreStoredWithTheirTypes)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    // The two limits and -1 would expose a value that loses its sign or is narrowed on the way to
    // the store and back.
    const std::int32_t extremes[] = {0, 1, -1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t value : extremes)
    {
        ASSERT_EQ(WriteRegistryInt("Options", "DefaultOutputWidth", value), kRegistryOk);
        // Neither 12345 nor the default 80 is among the written values, so an untouched output and
        // a wrongly used default both fail the comparison.
        std::int32_t read = 12345;
        EXPECT_EQ(ReadRegistryInt("Options", "DefaultOutputWidth", 80, read), kRegistryOk);
        EXPECT_EQ(read, value);
    }
    ASSERT_EQ(WriteRegistryString("Options", "SuffixedIdentifiers", "False"), kRegistryOk);
    std::string text;
    EXPECT_EQ(ReadRegistryString("Options", "SuffixedIdentifiers", "True", text, 399), kRegistryOk);
    EXPECT_EQ(text, "False");

    // The loop wrote to the same value name each time, so the store holds the last number, the
    // maximum.
    EXPECT_EQ(Store().ReadValue(kOptionsPath, "DefaultOutputWidth"),
              platform::SettingValue::Integer(std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(Store().ReadValue(kOptionsPath, "SuffixedIdentifiers"), platform::SettingValue::Text("False"));

    // A value written with the other type replaces the first one.
    ASSERT_EQ(WriteRegistryString("Options", "DefaultOutputWidth", "wide"), kRegistryOk);
    // The value exists but is now text, so the read succeeds with the default 80 and the status
    // gives no hint of the mismatch.
    std::int32_t read = 0;
    EXPECT_EQ(ReadRegistryInt("Options", "DefaultOutputWidth", 80, read), kRegistryOk);
    EXPECT_EQ(read, 80);
}

// A missing key, a missing value and a value of the other type look the same to the caller:
// kRegistryOk and the default. Code that must know whether a key exists has to ask
// RegistryKeyExists.
TEST_F(RegistrySettingsTest, MissingOrMistypedValuesGiveTheDefault)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    ASSERT_EQ(WriteRegistryString("Options", "Text", "abc"), kRegistryOk);
    ASSERT_EQ(WriteRegistryString("Options", "Empty", ""), kRegistryOk);
    ASSERT_EQ(WriteRegistryInt("Options", "Number", 3), kRegistryOk);

    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {{"Missing", "Number"}, {"Options", "Missing"}, {"Options", "Text"}, {"Options", "Empty"}};
    for (const auto& testCase : cases)
    {
        std::int32_t number = 0;
        EXPECT_EQ(ReadRegistryInt(testCase.key, testCase.value, -9, number), kRegistryOk);
        EXPECT_EQ(number, -9) << testCase.key << "/" << testCase.value;
    }
    // "Number" is there as an integer and "Empty" as a text without characters. Both give the
    // fallback, so a stored empty text cannot be told from a missing one through
    // ReadRegistryString.
    for (const char* value : {"Missing", "Number", "Empty"})
    {
        std::string text;
        EXPECT_EQ(ReadRegistryString("Options", value, "fallback", text, 399), kRegistryOk);
        EXPECT_EQ(text, "fallback") << value;
    }
    std::string text;
    EXPECT_EQ(ReadRegistryString("Missing", "Text", "fallback", text, 399), kRegistryOk);
    EXPECT_EQ(text, "fallback");
    EXPECT_EQ(RegistryKeyExists("Missing"), kRegistryKeyMissing);
    // Asks the store itself, so the answer does not rest on the library function checked just
    // before.
    EXPECT_FALSE(Store().KeyExists("Software\\Halcyr\\Mirelta\\v1.0\\Missing")) << "reads create no key";
}

// The limit applies to the result, whether it was stored or is the default: "default" with a
// maximum of 3 gives "def". A maximum of 0 gives an empty text and does not mean "no limit".
TEST_F(RegistrySettingsTest, TextsAreCutToTheMaximumLength)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    const std::string longText(1000, 'L');
    // Some literals are split because a hex escape takes in every hex digit that follows, so
    // "\xa9" and "1" must not touch. In the first UTF-8 case the three characters kept take five
    // bytes. In the last one 0xff and 0xc3 count one each, as 0xc3 is followed by "a" and not by a
    // continuation byte, which leaves room for just one letter.
    const struct
    {
        const char* stored; // null: the value is missing
        size_t maxLength;
        const char* defaultText;
        std::string expected;
    } cases[] = {
        {"abcdefghij", 4, "d", "abcd"},
        {"abcdefghij", 10, "d", "abcdefghij"},
        {"abcdefghij", 0, "d", ""},
        {longText.c_str(), 2000, "d", longText},
        {nullptr, 3, "default", "def"},
        {"", 3, "default", "def"},
        // A UTF-8 character counts once and is never split; stray bytes count one each.
        {"\xc3\xa9"
         "1\xc3\xa9"
         "2",
         3, "d",
         "\xc3\xa9"
         "1\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac", 1, "d", "\xe2\x82\xac"},
        {"\xff\xc3"
         "ab",
         3, "d",
         "\xff\xc3"
         "a"},
    };
    for (const auto& testCase : cases)
    {
        // In the other branch a different value is written, so that the key "Cut" exists whatever
        // the order of the cases and only the value is missing.
        if (testCase.stored)
            ASSERT_EQ(WriteRegistryString("Cut", "Value", testCase.stored), kRegistryOk);
        else
            ASSERT_EQ(WriteRegistryInt("Cut", "Other", 0), kRegistryOk);
        const char* valueName = testCase.stored ? "Value" : "Missing";
        // Must be replaced in every case, including the one that expects an empty text.
        std::string text = "previous";
        EXPECT_EQ(ReadRegistryString("Cut", valueName, testCase.defaultText, text, testCase.maxLength),
                  kRegistryOk);
        EXPECT_EQ(text, testCase.expected) << "max " << testCase.maxLength;
    }
}

// Each call has exactly one null argument, so every pointer parameter is checked on its own. A
// null default is refused as well, and not treated as an empty text.
TEST_F(RegistrySettingsTest, NullArgumentsGiveThree)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    std::int32_t number = 7;
    std::string text = "untouched";
    const std::vector<std::function<RegistryStatus()>> calls = {
        [] { return RegistryKeyExists(nullptr); },
        [&] { return ReadRegistryInt(nullptr, "v", 0, number); },
        [&] { return ReadRegistryInt("Options", nullptr, 0, number); },
        [&] { return ReadRegistryString(nullptr, "v", "d", text, 9); },
        [&] { return ReadRegistryString("Options", nullptr, "d", text, 9); },
        [&] { return ReadRegistryString("Options", "v", nullptr, text, 9); },
        [] { return WriteRegistryInt(nullptr, "v", 1); },
        [] { return WriteRegistryInt("Options", nullptr, 1); },
        [] { return WriteRegistryString(nullptr, "v", "t"); },
        [] { return WriteRegistryString("Options", nullptr, "t"); },
        [] { return WriteRegistryString("Options", "v", nullptr); },
        [&] { return BuildRegistryPath(nullptr, text); },
    };
    // The index in the message is the only way to tell which of the calls failed, as they all
    // share this one line.
    for (size_t index = 0; index < calls.size(); ++index)
        EXPECT_EQ(calls[index](), kRegistryNullArgument) << "call " << index;
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, "untouched");
    // Neither the initialisation nor a refused call creates the store file.
    EXPECT_FALSE(fs::exists(platform::SettingsStore::UserStorePath()));
}

class KeyChainTest : public RegistrySettingsTest, public testing::WithParamInterface<int>
{
};

// Runs once for each mode, because the mode decides whether one more key follows the version key.
// The single write must create every ancestor, not just the key that holds the value.
TEST_P(KeyChainTest, AWriteOnAFreshProfileCreatesTheWholeKeyChain)
{
    const int mode = GetParam();
    ASSERT_EQ(InitRegistrySettings(mode), kRegistryOk);
    const std::string subkey = mode == kRegistryServerMode     ? "\\Server"
                               : mode == kRegistryPlotvaneMode ? "\\Plotvane"
                                                               : "";
    const std::vector<std::string> chain = {"Software", "Software\\Halcyr", "Software\\Halcyr\\Mirelta",
                                            "Software\\Halcyr\\Mirelta\\v1.0"};
    // In program mode the subkey is empty, so this is the version key itself and is then checked
    // twice.
    const std::string last = chain.back() + subkey;

    EXPECT_EQ(RegistryKeyExists("Options"), kRegistryKeyMissing);
    ASSERT_EQ(WriteRegistryInt("Options", "FaultId", 1), kRegistryOk);
    EXPECT_EQ(RegistryKeyExists("Options"), kRegistryOk);
    const platform::SettingsStore store = Store();
    for (const std::string& key : chain)
        EXPECT_TRUE(store.KeyExists(key)) << key;
    EXPECT_TRUE(store.KeyExists(last));
    EXPECT_EQ(store.ReadValue(last + "\\Options", "FaultId"), platform::SettingValue::Integer(1));

    // The chain exists by now, so this also shows that creating it again succeeds. The path
    // returned ends before "Options".
    std::string chainPath;
    EXPECT_EQ(CreateRegistryPath(chainPath), kRegistryOk);
    EXPECT_EQ(chainPath, last);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyChainTest,
                         testing::Values(kRegistryProgramMode, kRegistryServerMode, kRegistryPlotvaneMode));

// The counterpart to the write test: the chain down to the mode's key is made, but no settings key
// below it.
TEST_F(RegistrySettingsTest, CreateRegistryPathCreatesOnlyTheChain)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryServerMode), kRegistryOk);
    std::string chainPath;
    ASSERT_EQ(CreateRegistryPath(chainPath), kRegistryOk);
    EXPECT_EQ(chainPath, "Software\\Halcyr\\Mirelta\\v1.0\\Server");
    EXPECT_TRUE(Store().KeyExists(chainPath));
    EXPECT_EQ(RegistryKeyExists("Options"), kRegistryKeyMissing);
}

TEST_F(RegistrySettingsTest, KeyPathsBeyondTheLimitAreRefusedNotCut)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    const std::string prefix = "Software\\Halcyr\\Mirelta\\v1.0\\";
    // The prefix has 29 characters, so this name fills the path to exactly kMaxRegistryPathLength.
    // One more character, as in tooLong, is the first length to be refused.
    const std::string longest(kMaxRegistryPathLength - prefix.size(), 'k');
    const std::string tooLong = longest + "k";

    ASSERT_EQ(WriteRegistryInt(longest.c_str(), "v", 1), kRegistryOk);
    EXPECT_EQ(PathOf(longest.c_str()).size(), kMaxRegistryPathLength);
    // Taken after the accepted write, so any later difference must come from one of the refused
    // calls.
    const std::string storeBefore = Store().Load().Serialize();

    std::int32_t number = 7;
    std::string text = "untouched";
    // The status depends on the kind of call. Writes report that the key could not be made, while
    // reads, the existence check and BuildRegistryPath return kRegistryNullArgument although no
    // pointer is null.
    EXPECT_EQ(WriteRegistryInt(tooLong.c_str(), "v", 2), kRegistryKeyFailed);
    EXPECT_EQ(WriteRegistryString(tooLong.c_str(), "v", "t"), kRegistryKeyFailed);
    EXPECT_EQ(RegistryKeyExists(tooLong.c_str()), kRegistryNullArgument);
    EXPECT_EQ(ReadRegistryInt(tooLong.c_str(), "v", 0, number), kRegistryNullArgument);
    EXPECT_EQ(ReadRegistryString(tooLong.c_str(), "v", "d", text, 9), kRegistryNullArgument);
    EXPECT_EQ(BuildRegistryPath(tooLong.c_str(), text), kRegistryNullArgument);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(Store().Load().Serialize(), storeBefore) << "nothing written, least of all under a cut key";
}

TEST_F(RegistrySettingsTest, KeysThatCannotBeCreatedGiveFourAndValuesThatCannotBeWrittenFive)
{
    ASSERT_EQ(InitRegistrySettings(kRegistryProgramMode), kRegistryOk);
    EXPECT_EQ(WriteRegistryInt("", "v", 1), kRegistryKeyFailed);
    // The literal is Sub, two backslashes, Key: a path with an empty part in the middle, which is
    // refused just like the empty name.
    EXPECT_EQ(WriteRegistryInt("Sub\\\\Key", "v", 1), kRegistryKeyFailed);
    // Asking for the empty name is no error, it is simply a key that does not exist.
    EXPECT_EQ(RegistryKeyExists(""), kRegistryKeyMissing);

    // The store file must exist before its size can be taken as the limit below.
    ASSERT_EQ(WriteRegistryInt("Options", "FaultId", 1), kRegistryOk);
    const std::string storePath = platform::SettingsStore::UserStorePath();
    const uintmax_t size = fs::file_size(storePath);
    // A file size limit stops every replacement of the store, as a full disk would.
    const pid_t child = test_support::ForkChild(
        [&]
        {
            // By default this signal ends the process when a write passes the limit. Ignored, it
            // lets the write fail with an error, which the library can then report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit is the present size of the store, so a store with one more value no longer
            // fits. It is set in a child process because it applies to the whole process and, with
            // the hard limit lowered too, might not be raised again.
            const rlimit limit{size, size};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 98;
            // The key "Options" exists already, so only storing the value can fail.
            if (WriteRegistryInt("Options", "RTFOutput", 1) != kRegistryWriteFailed)
                return 1;
            // This key is new, so the call fails one step earlier, at creating it, and returns the
            // other status.
            if (WriteRegistryString("Spreadsheet", "DefColPrefix", "C") != kRegistryKeyFailed)
                return 2;
            return 0;
        });
    // The exit code names the step that failed: 98 for setting the limit, 1 or 2 for an unexpected
    // status.
    EXPECT_EQ(test_support::WaitForChild(child), 0);
    EXPECT_EQ(fs::file_size(storePath), size);
}

// The fault counter pattern: read, increment and write under the named lock, in two processes.
TEST_F(RegistrySettingsTest, CounterIncrementedUnderTheNamedLockByTwoProcessesLosesNothing)
{
    // Initialised before the fork, so both children start with the same mode and program path and
    // count in the same value.
    ASSERT_EQ(InitRegistrySettings(kRegistryServerMode), kRegistryOk);
    ASSERT_EQ(WriteRegistryInt("Options", "FaultId", 0), kRegistryOk);
    const test_support::ProcessSignal start;
    // Runs in each child and returns its exit code: 2 if the start signal did not come, 3 if the
    // lock, the read or the write failed.
    const auto increment = [&]
    {
        if (!start.Wait())
            return 2;
        // Opened by name after the fork, so each process has its own lock object and only the name
        // connects them.
        platform::NamedLock lock("QuarNelFaultIncrementer");
        for (int round = 0; round < 25; ++round)
        {
            // Taken anew in every round and released at the end of it, so the two processes can
            // alternate. The read and the write must stay under the same guard; otherwise both
            // could read 7 and both write 8, losing one count.
            const platform::ScopedLock<platform::NamedLock> guard(lock, 5000);
            std::int32_t value = -1;
            if (!guard.locked() || ReadRegistryInt("Options", "FaultId", 1, value) != kRegistryOk ||
                WriteRegistryInt("Options", "FaultId", value + 1) != kRegistryOk)
                return 3;
        }
        return 0;
    };
    const pid_t first = test_support::ForkChild(increment);
    const pid_t second = test_support::ForkChild(increment);
    // One signal for each child, sent only after both exist, so that their rounds overlap.
    start.Signal();
    start.Signal();
    EXPECT_EQ(test_support::WaitForChild(first), 0);
    EXPECT_EQ(test_support::WaitForChild(second), 0);
    std::int32_t value = 0;
    EXPECT_EQ(ReadRegistryInt("Options", "FaultId", 1, value), kRegistryOk);
    // Two processes with 25 rounds each, starting from 0. A lost update would leave a smaller
    // number.
    EXPECT_EQ(value, 50);
}

} // namespace
