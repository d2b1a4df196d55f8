#include "platform/special_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(SpecialFolders, ExecutablePathIsThisTestProgram)
{
    const std::string path = platform::ExecutablePath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_platform");
    EXPECT_EQ(platform::ExecutableFolder() + "/test_platform", path);
}

TEST(SpecialFolders, ApplicationDataFolderFollowsXdgConfigHome)
{
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/srv/conf/");
        EXPECT_EQ(platform::ApplicationDataFolder(), "/srv/conf/Mirelta/1.7");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home("HOME", "/home/ann");
        EXPECT_EQ(platform::ApplicationDataFolder(), "/home/ann/.config/Mirelta/1.7");
    }
}

TEST(SpecialFolders, PrivateFolderRefusesSharedOrForeignFolders)
{
    const auto base = std::filesystem::temp_directory_path() / ("mirelta-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    const std::string fresh = (base / "fresh").string();
    EXPECT_TRUE(platform::EnsurePrivateFolder(fresh));
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::string open = (base / "open").string();
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    EXPECT_FALSE(platform::EnsurePrivateFolder(open));

    const std::string link = (base / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    EXPECT_FALSE(platform::EnsurePrivateFolder(link));

    std::filesystem::remove_all(base);
}

// Each refusal says why, so that the program can tell the user.
TEST(SpecialFolders, APrivateFolderThatIsRefusedSaysWhy)
{
    const auto base = std::filesystem::temp_directory_path() / ("mirelta-why-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    const std::string fresh = (base / "fresh").string();
    const std::string open = (base / "open").string();
    ::mkdir(open.c_str(), 0700);
    ::chmod(open.c_str(), 0770);
    const std::string link = (base / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    const std::string file = (base / "file").string();
    std::ofstream(file) << "x";
    struct Case
    {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {fresh, ""},
        {open, "Other users may use it"},
        {link, "It is a symbolic link"},
        {file, "It is not a folder"},
        {file + "/below", std::string("It cannot be created: ") + std::strerror(ENOTDIR)},
    };
    if (::geteuid() == 0)
    {
        // Made beforehand by another user (only the superuser can give a folder away).
        const std::string foreign = (base / "foreign").string();
        ::mkdir(foreign.c_str(), 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        cases.push_back({foreign, "It belongs to another user (uid 65534)"});
    }
    for (const Case& c : cases)
    {
        EXPECT_EQ(platform::PrivateFolderProblem(c.path), c.reason) << c.path;
        EXPECT_EQ(platform::EnsurePrivateFolder(c.path), c.reason.empty()) << c.path;
    }
    std::filesystem::remove_all(base);
}

TEST(SpecialFolders, PrivateTempFolderLivesUnderTmpdir)
{
    const auto base =
        std::filesystem::temp_directory_path() / ("mirelta-tmpdir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    ScopedEnvironment tmpdir("TMPDIR", base.c_str());
    const std::string folder = platform::PrivateTempFolder();
    EXPECT_EQ(folder.rfind(base.string() + "/", 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(base);
}
