#include "platform/settings_store.h"
#include "tests/platform/forked_child.h"
#include "tests/platform/scratch_environment.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

using platform::SettingsStore;
using platform::SettingsTree;
using platform::SettingsWriteStatus;
using platform::SettingValue;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string AllBytes()
{
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

TEST(SettingsTree, FileFormat)
{
    SettingsTree tree;
    ASSERT_TRUE(
        tree.SetValue("Software\\Halcyr\\Mirelta\\v1.0\\Options", "RTFOutput", SettingValue::Integer(1)));
    tree.SetValue("Software\\Halcyr\\Mirelta\\v1.0\\Options", "Suffixed Identifiers",
                  SettingValue::Text("False"));
    tree.SetValue("Software\\Halcyr\\Mirelta\\v1.0\\Options", "Odd=Name%",
                  SettingValue::Text("line\r\nnext\t\xc3\xa9"));
    tree.SetValue("Software\\Halcyr\\Mirelta\\v1.0\\Options", "Low", SettingValue::Integer(-2147483647 - 1));
    tree.CreateKey("Software\\Halcyr\\Mirelta\\v1.0\\Empty Key");

    EXPECT_EQ(tree.Serialize(),
              "# Settings of Mirelta and its engine server, kept by the programs themselves.\n"
              "# Format: docs/architecture.md, \"Settings store, locks and temporary files\".\n"
              "format 1\n"
              "[Software]\n"
              "[Software\\Halcyr]\n"
              "[Software\\Halcyr\\Mirelta]\n"
              "[Software\\Halcyr\\Mirelta\\v1.0]\n"
              "[Software\\Halcyr\\Mirelta\\v1.0\\Empty Key]\n"
              "[Software\\Halcyr\\Mirelta\\v1.0\\Options]\n"
              "int Low=-2147483648\n"
              "text Odd%3DName%25=line%0D%0Anext%09%C3%A9\n"
              "int RTFOutput=1\n"
              "text Suffixed Identifiers=False\n"
              "end\n");
}

// Keys are found without regard to case and keep the spelling they were first made with; a key
// made through a deeper path has every ancestor, and one made again changes nothing.
TEST(SettingsTree, KeysKeepTheirFirstSpellingAndHaveEveryAncestor)
{
    SettingsTree tree;
    ASSERT_TRUE(tree.CreateKey("Soft\\Deep\\Key"));
    ASSERT_TRUE(tree.SetValue("SOFT\\deep\\KEY\\Leaf", "n", SettingValue::Integer(1)));
    ASSERT_TRUE(tree.SetValue("soft\\DEEP\\key", "m", SettingValue::Integer(2)));
    ASSERT_TRUE(tree.CreateKey("SOFT\\Other"));
    for (const char* path : {"soft", "SOFT\\DEEP", "soft\\deep\\key", "Soft\\Deep\\Key\\LEAF", "soft\\other"})
        EXPECT_TRUE(tree.HasKey(path)) << path;
    EXPECT_FALSE(tree.HasKey("soft\\deep\\ke"));
    EXPECT_EQ(tree.Serialize(),
              "# Settings of Mirelta and its engine server, kept by the programs themselves.\n"
              "# Format: docs/architecture.md, \"Settings store, locks and temporary files\".\n"
              "format 1\n"
              "[Soft]\n"
              "[Soft\\Deep]\n"
              "[Soft\\Deep\\Key]\n"
              "int m=2\n"
              "[SOFT\\deep\\KEY\\Leaf]\n"
              "int n=1\n"
              "[SOFT\\Other]\n"
              "end\n");
}

TEST(SettingsTree, ArbitraryBytesInKeysNamesAndTextsSurviveTheFile)
{
    const std::string bytes = AllBytes();
    // A key name may hold anything but the separator.
    std::string keyName = bytes;
    keyName.erase(keyName.find('\\'), 1);
    const std::string key = "Software\\" + keyName + "\\ [x] ";

    SettingsTree tree;
    tree.SetValue(key, bytes, SettingValue::Text(bytes));
    tree.SetValue(key, "", SettingValue::Text(""));
    tree.SetValue(key, " =", SettingValue::Integer(42));
    tree.SetValue("#not a comment", "[not a key]", SettingValue::Text("end"));
    const std::string text = tree.Serialize();

    for (const char character : text)
        EXPECT_TRUE(character == '\n' || (character >= 0x20 && character < 0x7F)) << int(character);
    const std::optional<SettingsTree> read = SettingsTree::Parse(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, tree);
    ASSERT_NE(read->FindValue(key, bytes), nullptr);
    EXPECT_EQ(read->FindValue(key, bytes)->text, bytes);
    EXPECT_EQ(read->FindValue(key, " =")->integer, 42);
    EXPECT_EQ(read->FindValue("#not a comment", "[not a key]")->text, "end");
}

TEST(SettingsTree, KeysAndNamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    SettingsTree tree;
    tree.SetValue("Software\\Halcyr\\Options", "FaultId", SettingValue::Integer(1));
    tree.SetValue("SOFTWARE\\halcyr\\OPTIONS", "FAULTID", SettingValue::Integer(2));
    EXPECT_TRUE(tree.HasKey("software\\HALCYR"));
    ASSERT_NE(tree.FindValue("software\\halcyr\\options", "faultid"), nullptr);
    EXPECT_EQ(tree.FindValue("software\\halcyr\\options", "faultid")->integer, 2);
    const std::string text = tree.Serialize();
    EXPECT_NE(text.find("[Software\\Halcyr\\Options]\nint FaultId=2\n"), std::string::npos) << text;
    // Folding is for ASCII letters only: other bytes must match exactly.
    tree.SetValue("K", "\xc3\xa9", SettingValue::Integer(3));
    EXPECT_EQ(tree.FindValue("K", "\xc3\x89"), nullptr);
}

TEST(SettingsTree, InvalidKeyPathsAreRefused)
{
    SettingsTree tree;
    for (const char* path : {"", "\\", "\\Software", "Software\\", "Software\\\\Halcyr"})
    {
        EXPECT_FALSE(platform::IsValidKeyPath(path)) << path;
        EXPECT_FALSE(tree.CreateKey(path)) << path;
        EXPECT_FALSE(tree.SetValue(path, "v", SettingValue::Integer(1))) << path;
    }
    EXPECT_EQ(tree, SettingsTree());
}

struct ParseCase
{
    const char* description;
    std::string text;
    bool valid;
};

void PrintTo(const ParseCase& testCase, std::ostream* out)
{
    *out << testCase.description;
}

class SettingsParseTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(SettingsParseTest, AcceptsOnlyCompleteFiles)
{
    EXPECT_EQ(SettingsTree::Parse(GetParam().text).has_value(), GetParam().valid) << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsParseTest,
    testing::Values(
        ParseCase{"empty store", "format 1\nend\n", true},
        ParseCase{"comments, blank lines, CR LF, lowercase escapes",
                  "# c\r\n\r\nformat 1\r\n[A%5cB]\r\n# c\r\nint x=-0\r\ntext y=%e2%82%ac\r\nend\r\n", true},
        ParseCase{"smallest and largest integers",
                  "format 1\n[K]\nint a=-2147483648\nint b=2147483647\nend\n", true},
        ParseCase{"empty file", "", false}, ParseCase{"unknown format", "format 2\nend\n", false},
        ParseCase{"no format line", "[K]\nend\n", false},
        ParseCase{"cut short before the end line", "format 1\n[K]\nint a=1\n", false},
        ParseCase{"cut short inside the end line", "format 1\n[K]\nint a=1\nen", false},
        ParseCase{"last line without line end", "format 1\nend", false},
        ParseCase{"lines after the end line", "format 1\nend\n[K]\n", false},
        ParseCase{"value before any key", "format 1\nint a=1\nend\n", false},
        ParseCase{"unknown line", "format 1\n[K]\nbool a=1\nend\n", false},
        ParseCase{"value without '='", "format 1\n[K]\nint a\nend\n", false},
        ParseCase{"integer too large", "format 1\n[K]\nint a=2147483648\nend\n", false},
        ParseCase{"integer with a plus sign", "format 1\n[K]\nint a=+1\nend\n", false},
        ParseCase{"integer with a blank", "format 1\n[K]\nint a= 1\nend\n", false},
        ParseCase{"empty integer", "format 1\n[K]\nint a=\nend\n", false},
        ParseCase{"bad escape", "format 1\n[K]\ntext a=%G0\nend\n", false},
        ParseCase{"escape cut at the line end", "format 1\n[K]\ntext a=%4\nend\n", false},
        ParseCase{"empty key name", "format 1\n[K\\\\L]\nend\n", false},
        ParseCase{"empty key", "format 1\n[]\nend\n", false},
        ParseCase{"binary junk", std::string("\x1f\x8b\x08\0\n", 5), false}));

class SettingsStoreTest : public testing::Test
{
protected:
    test_support::IsolatedUserFolders m_folders;
};

TEST_F(SettingsStoreTest, UserStoreLivesInTheConfigurationFolder)
{
    EXPECT_EQ(SettingsStore::UserStorePath(), m_folders.configFolder() + "/Halcyr/settings.conf");
}

TEST_F(SettingsStoreTest, MissingStoreReadsAsEmptyAndTheFirstWriteCreatesItsFolders)
{
    SettingsStore store(SettingsStore::UserStorePath());
    EXPECT_FALSE(store.KeyExists("Software"));
    EXPECT_FALSE(store.ReadValue("Software", "v"));
    EXPECT_FALSE(std::filesystem::exists(m_folders.configFolder()));

    const platform::SettingsWriteResult result =
        store.WriteValue("Software\\Halcyr", "v", SettingValue::Text("t"));
    ASSERT_EQ(result.status, SettingsWriteStatus::Written) << result.error;
    EXPECT_TRUE(store.KeyExists("Software"));
    EXPECT_EQ(store.ReadValue("Software\\Halcyr", "v"), SettingValue::Text("t"));
    struct stat info;
    ASSERT_EQ(::stat((m_folders.configFolder() + "/Halcyr").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Another store object (another process, in practice) sees the same values.
    EXPECT_EQ(SettingsStore(store.filePath()).ReadValue("SOFTWARE\\HALCYR", "V"), SettingValue::Text("t"));
}

TEST_F(SettingsStoreTest, CorruptStoreReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    SettingsStore store(SettingsStore::UserStorePath());
    ASSERT_EQ(store.CreateKey("Software\\Halcyr").status, SettingsWriteStatus::Written);
    WriteFile(store.filePath(), "format 1\n[Software]\nint a=1\n"); // cut short
    EXPECT_FALSE(store.KeyExists("Software"));
    EXPECT_FALSE(store.ReadValue("Software", "a"));

    ASSERT_EQ(store.WriteValue("K", "b", SettingValue::Integer(2)).status, SettingsWriteStatus::Written);
    const std::optional<SettingsTree> written = SettingsTree::Parse(ReadFile(store.filePath()));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->HasKey("Software"));
    EXPECT_EQ(written->FindValue("K", "b")->integer, 2);
}

TEST_F(SettingsStoreTest, UnwritableStoresReportWhichStepFailed)
{
    EXPECT_EQ(SettingsStore(SettingsStore::UserStorePath())
                  .WriteValue("A\\\\B", "v", SettingValue::Integer(1))
                  .status,
              SettingsWriteStatus::KeyNotCreated);
    EXPECT_EQ(SettingsStore("").CreateKey("A").status, SettingsWriteStatus::KeyNotCreated);

    // The store's folder cannot be made where a plain file stands.
    WriteFile(m_folders.scratch() / "plain", "");
    const platform::SettingsWriteResult blocked =
        SettingsStore(m_folders.scratch() / "plain/settings.conf").CreateKey("A");
    EXPECT_EQ(blocked.status, SettingsWriteStatus::KeyNotCreated);
    EXPECT_NE(blocked.error.find("plain"), std::string::npos) << blocked.error;
}

TEST_F(SettingsStoreTest, FailedReplaceKeepsTheFileAndTellsAnExistingKeyFromANewOne)
{
    SettingsStore store(SettingsStore::UserStorePath());
    ASSERT_EQ(store.WriteValue("Existing", "v", SettingValue::Integer(1)).status,
              SettingsWriteStatus::Written);
    const std::string before = ReadFile(store.filePath());

    // A file size limit below the new file's size makes every replacement fail, as a full disk would.
    const pid_t child = test_support::ForkChild(
        [&]
        {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{before.size(), before.size()};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 98;
            const bool valueFailed = store.WriteValue("Existing", "w", SettingValue::Integer(2)).status ==
                                     SettingsWriteStatus::ValueNotWritten;
            const bool keyFailed = store.WriteValue("New", "w", SettingValue::Integer(2)).status ==
                                   SettingsWriteStatus::KeyNotCreated;
            return valueFailed && keyFailed ? 0 : 1;
        });
    EXPECT_EQ(test_support::WaitForChild(child), 0);
    EXPECT_EQ(ReadFile(store.filePath()), before);
}

TEST_F(SettingsStoreTest, WritersInTwoProcessesKeepEachOthersValues)
{
    const std::string path = SettingsStore::UserStorePath();
    const test_support::ProcessSignal start;
    const auto writer = [&](const char* prefix)
    {
        if (!start.Wait())
            return 2;
        SettingsStore store(path);
        for (int index = 0; index < 30; ++index)
        {
            const std::string name = prefix + std::to_string(index);
            if (store.WriteValue("Software\\Shared", name, SettingValue::Integer(index)).status !=
                SettingsWriteStatus::Written)
                return 3;
        }
        return 0;
    };
    const pid_t first = test_support::ForkChild([&] { return writer("a"); });
    const pid_t second = test_support::ForkChild([&] { return writer("b"); });
    start.Signal();
    start.Signal();
    ASSERT_EQ(test_support::WaitForChild(first), 0);
    ASSERT_EQ(test_support::WaitForChild(second), 0);

    const SettingsTree tree = SettingsStore(path).Load();
    for (const char* prefix : {"a", "b"})
    {
        for (int index = 0; index < 30; ++index)
        {
            const SettingValue* value = tree.FindValue("Software\\Shared", prefix + std::to_string(index));
            ASSERT_NE(value, nullptr) << prefix << index;
            EXPECT_EQ(value->integer, index);
        }
    }
}

TEST_F(SettingsStoreTest, ReadersNeverSeeAHalfWrittenStore)
{
    SettingsStore store(SettingsStore::UserStorePath());
    ASSERT_EQ(store.WriteValue("Software\\Halcyr", "always", SettingValue::Integer(1)).status,
              SettingsWriteStatus::Written);
    const pid_t writer = test_support::ForkChild(
        [&]
        {
            for (int index = 0; index < 40; ++index)
                store.WriteValue("Software\\Halcyr", "counter",
                                 SettingValue::Text(std::string(500, 'x') + std::to_string(index)));
            return 0;
        });
    int reads = 0;
    int misses = 0;
    for (int status = 0; ::waitpid(writer, &status, WNOHANG) == 0; ++reads)
    {
        if (!store.ReadValue("Software\\Halcyr", "always"))
            ++misses;
    }
    EXPECT_EQ(misses, 0) << "of " << reads << " reads";
    EXPECT_EQ(store.ReadValue("Software\\Halcyr", "counter"),
              SettingValue::Text(std::string(500, 'x') + "39"));
}

} // namespace
