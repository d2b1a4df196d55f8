#include "project_files_test_support.h"
#include "tests/core/unprivileged_child.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace project_files_test;

namespace
{

class ProjectSaveTest : public ProjectFilesTest
{
protected:
    void OpenSingleEnvironmentProject()
    {
        CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
        project->SetName("Saved");
        project->SetPipeline(MakeSEA("Wag2021", "Yield"));
    }
};

TEST_F(ProjectSaveTest, SavingWritesTheFileThenTheDataStoreOfTheEngine)
{
    const std::string path = Scratch("P/saved.xml");
    std::filesystem::create_directories(Scratch("P"));
    EXPECT_FALSE(SaveProject(path));
    EXPECT_TRUE(m_services.calls.empty());

    OpenSingleEnvironmentProject();
    ASSERT_TRUE(SaveProject(path));
    EXPECT_EQ(m_services.calls, std::vector<std::string>{"CopyDataStoreToProject " + path});
    ExpectWellFormed(path);

    // What was saved opens as the same project.
    const std::string written = ReadBytes(path);
    ASSERT_EQ(ParseProjectFile(path), eProjectFileRead);
    EXPECT_EQ(GetCurrentProject()->GetName(), "Saved");
    EXPECT_TRUE(*GetCurrentProject()->GetSEAPipeline() == *MakeSEA("Wag2021", "Yield"));

    UseREngine();
    m_services.calls.clear();
    ASSERT_TRUE(SaveProject(path));
    EXPECT_EQ(m_services.calls, std::vector<std::string>{"CopyRDataStoreToProject " + path + " 0"});
    EXPECT_EQ(ReadBytes(path), written);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ProjectSaveTest, ASaveIntoAReadOnlyFolderIsReportedAndLeavesTheOldFile)
{
    const std::string folder = Scratch("P");
    const std::string path = folder + "/project.xml";
    WriteBytes(path, "<MireltaProject name=\"old\">\r\n</MireltaProject>\r\n");
    const std::string before = ReadBytes(path);
    OpenSingleEnvironmentProject();
    // The file itself may be written by anyone: only its folder stands in the way.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Everyone may pass through the scratch folder; only the project's folder is closed.
    ASSERT_EQ(::chmod(m_environment.scratch().path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const int status = RunUnprivileged(
        [this, &path]
        {
            const bool saved = SaveProject(path);
            const bool reported =
                Messages().size() == 1 && Messages()[0].kind == 2 &&
                Messages()[0].text.rfind("Project not saved.\n", 0) == 0 &&
                Messages()[0].text.find(path + ": " + std::strerror(EACCES)) != std::string::npos &&
                Messages()[0].text.find(".tmp") == std::string::npos;
            // The data store beside the old file belongs to it and stays too.
            return !saved && reported && m_services.calls.empty() ? 0 : 1;
        });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), before);
    // No scratch file of the save is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// A project file the user made read-only is refused with the spreadsheet's text, and stays the
// very same file; saving through a link writes the file the link leads to.
TEST_F(ProjectSaveTest, AReadOnlyFileIsRefusedAndALinkLeadsToItsFile)
{
    const std::string path = Scratch("locked.xml");
    WriteBytes(path, "<MireltaProject name=\"old\"/>\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    OpenSingleEnvironmentProject();

    EXPECT_FALSE(SaveProject(path));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text,
              "Document not saved.\nFile is read-only.\n" + path + ": the file has no write permission.");
    EXPECT_EQ(Messages()[0].kind, 2);
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(ReadBytes(path), "<MireltaProject name=\"old\"/>\r\n");
    EXPECT_TRUE(m_services.calls.empty());

    std::filesystem::create_directories(Scratch("real"));
    const std::string real = Scratch("real/project.xml");
    WriteBytes(real, "old");
    std::filesystem::create_symlink("real/project.xml", Scratch("link.xml"));
    Messages().clear();
    ASSERT_TRUE(SaveProject(Scratch("link.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink(Scratch("link.xml")));
    ExpectWellFormed(real);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch("real")),
                            std::filesystem::directory_iterator()),
              1);
}

// A project file that another program holds a lock on is not replaced under it, as no file of
// the spreadsheet is.
TEST_F(ProjectSaveTest, AFileHeldByAnotherProgramIsRefused)
{
    const std::string path = Scratch("held.xml");
    WriteBytes(path, "<MireltaProject name=\"old\"/>\r\n");
    OpenSingleEnvironmentProject();
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(SaveProject(path));
    ::close(fd);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, "File not saved.\nFile is currently open within another application.");
    EXPECT_EQ(Messages()[0].kind, 2);
    EXPECT_EQ(ReadBytes(path), "<MireltaProject name=\"old\"/>\r\n");
    EXPECT_TRUE(m_services.calls.empty());

    Messages().clear();
    ASSERT_TRUE(SaveProject(path)) << "saved once the other program lets go";
    ExpectWellFormed(path);
}

} // namespace
