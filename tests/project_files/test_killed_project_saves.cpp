// Project saves killed at random moments: whatever instant the process dies at, the project file
// is the old or the new one whole, and the next save leaves no scratch file behind.

#include "project_files_test_support.h"
#include "tests/platform/forked_child.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

using namespace project_files_test;

namespace
{

constexpr int kRounds = 50;

bool IsScratchName(const std::string& name)
{
    return name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KilledProjectSaves : public ProjectFilesTest
{
protected:
    // A project of many traits, so that its file is large enough for kills to land inside saves.
    void MakeProject(const std::string& name, int traits)
    {
        CProject* project = CreateCurrentProject(CProject::eNoSinglePipeline);
        project->SetName(name);
        std::unique_ptr<CSEAPipeline> pipeline = MakeSEA("Wag2021", "Yield");
        for (int t = 0; t < traits; ++t)
            pipeline->traits.Append("Trait" + std::to_string(t), t % 2 == 0);
        project->SetPipeline(std::move(pipeline));
    }
};

TEST_F(KilledProjectSaves, LeaveTheOldOrTheNewFileAndNoScratchFileAfterTheNextSave)
{
    const std::string folder = Scratch("P");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/trial.xml";
    MakeProject("Old", 10);
    ASSERT_TRUE(WriteProjectFile(path));
    const std::string oldBytes = ReadBytes(path);
    MakeProject("New", 20000);
    ASSERT_TRUE(WriteProjectFile(path));
    const std::string newBytes = ReadBytes(path);
    ASSERT_NE(oldBytes, newBytes);

    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pauseUs(0, 30000);
    int scratchLeft = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        const pid_t child = test_support::ForkChild(
            [&]
            {
                // The old and the new project in turn, until the kill.
                for (int n = 0;; ++n)
                {
                    MakeProject(n % 2 == 0 ? "Old" : "New", n % 2 == 0 ? 10 : 20000);
                    if (!WriteProjectFile(path))
                        return 1;
                }
            });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        ::kill(child, SIGKILL);
        EXPECT_EQ(test_support::WaitForChild(child), 128 + SIGKILL) << "round " << round;

        const std::string held = ReadBytes(path);
        EXPECT_TRUE(held == oldBytes || held == newBytes)
            << "round " << round << ": " << held.size() << " bytes";
        for (const std::string& name : NamesIn(folder))
            scratchLeft += IsScratchName(name) ? 1 : 0;

        ASSERT_TRUE(WriteProjectFile(path));
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"trial.xml"}) << "round " << round;
    }
    EXPECT_TRUE(Messages().empty());
    RecordProperty("scratch_files_left_by_kills", scratchLeft);
}

} // namespace
