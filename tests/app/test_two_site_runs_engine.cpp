// A user's own CSV file of two sites (Site = Ede and Lelystad), with and without an entry column,
// taken into the program's main window under the engine language as a user takes it: New Project
// and Add Data for a single-environment project and for a GxE project, and a TVX session file
// that names the file (data of a TVX session are keyed on their entry column, so the session has
// one). Each runs "Run pipeline" twice in one session against the stand-in engine
// server that the program starts itself, and each run ends with "Pipeline complete." as its only
// box and no fault. The single-environment project takes its environments from the engine's
// answer, both sites under their names. The same again under R (Rscript with the ZIRAD stand-in),
// chosen in the component configuration the program reads at its start.

#include "app/field_trial_data_dialog.h"
#include "app/phenotypic_data_dialog.h"
#include "app/project_commands.h"
#include "app/project_dialogs.h"
#include "core/component_config.h"
#include "core/environments.h"
#include "engine/engine_configuration.h"
#include "engine/r_installation_path.h"
#include "engine/stats_engine.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "project_files/project_xml.h"
#include "tests/app/data_selection_test_support.h"
#include "tests/app/engine_session_test_support.h"
#include "tests/outside_programs.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QFileDialog>
#include <QListWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using toolkit::Dialog;
using Texts = std::vector<std::string>;

constexpr int kOk = 1;
constexpr long kNewProjectCommand = 1002;
constexpr long kAddDataCommand = 1026;
constexpr int kFieldTrialType = 0;
constexpr int kGxEType = 1;

enum class EWay
{
    eFieldTrial, // New Project (field trial analysis) and Add Data, Site as the environment
    eGxE,        // New Project (GxE analysis) and Add Data, Site as the environment
    eTvxSession, // a TVX session file that names the data file, opened with the Open command
};

struct TwoSiteCase
{
    const char* name;
    EWay way;
    bool entryColumn;
};

void PrintTo(const TwoSiteCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// Two sites, three genotypes in two replicates each, two traits; with an entry column that numbers
// the genotypes.
std::string TwoSiteCsv(bool entryColumn)
{
    std::string text =
        entryColumn ? "Site,Entry,Genotype,Rep,Yield,Height\n" : "Site,Genotype,Rep,Yield,Height\n";
    int row = 0;
    for (const char* site : {"Ede", "Lelystad"})
        for (int rep = 1; rep <= 2; ++rep)
            for (int genotype = 1; genotype <= 3; ++genotype)
            {
                ++row;
                text += std::string(site) + ",";
                if (entryColumn)
                    text += std::to_string(genotype) + ",";
                text += "G" + std::to_string(genotype) + "," + std::to_string(rep) + "," +
                        std::to_string(4 + row % 5) + "." + std::to_string(row % 10) + "," +
                        std::to_string(80 + row) + "\n";
            }
    return text;
}

class TwoSiteRunsUnderTheEngineLanguage : public testsupport::EngineSessionTest,
                                          public testing::WithParamInterface<TwoSiteCase>
{
protected:
    void SetUp() override
    {
        StartSession("");
        WriteTheCsv();
    }

    void WriteTheCsv()
    {
        m_csv = m_folder.File("work/sites.csv");
        std::ofstream(m_csv, std::ios::binary) << TwoSiteCsv(GetParam().entryColumn);
    }

    void NewProject(int type)
    {
        host.QueueDialog(
            [&, type](Dialog& dialog)
            {
                dialog.FindControlAs<QListWidget>(kProjectTypeList)->setCurrentRow(type);
                if (type == kFieldTrialType)
                    testsupport::Type(dialog, kEnvironmentField, "Ede");
                testsupport::Type(dialog, kProjectNameField, "sites");
                testsupport::Type(dialog, kLocationField, m_folder.File("work"));
                testsupport::Press(dialog, kOk);
                return dialog.Result();
            });
        MenuCommand(kNewProjectCommand);
    }

    // Add Data with the chooser on the file and the dialog filled as a user fills it.
    void AddData(const std::function<void(Dialog&)>& fill)
    {
        host.QueueFileDialog(
            [this](QFileDialog& chooser, const toolkit::FileDialogRequest&)
            {
                chooser.selectFile(QString::fromStdString(m_csv));
                return true;
            });
        host.QueueDialog(
            [fill](Dialog& dialog)
            {
                if (dialog.HasEnded())
                    return 0;
                fill(dialog);
                testsupport::Press(dialog, kOk);
                if (!dialog.HasEnded())
                    testsupport::Press(dialog, 2);
                return 0;
            });
        MenuCommand(kAddDataCommand);
    }

    // The session file of a single-environment project of the file, as the program writes its
    // project: Site as the environment factor with its two sites, the entry column as the
    // genotypes' entry when there is one, both traits.
    std::string WriteSessionFile()
    {
        CProject project(CProject::eSEA, "sites");
        CSEAPipeline& sea = *project.GetSEAPipeline();
        sea.design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
        sea.genotypes = CGenotypes("Genotype", GetParam().entryColumn ? "Entry" : "", "", "");
        sea.environments = CEnvironments("", "Site");
        sea.environments.Add(CEnvironment("Ede", "", true));
        sea.environments.Add(CEnvironment("Lelystad", "", true));
        sea.traits.Append("Yield", true);
        sea.traits.Append("Height", true);
        pugi::xml_document document;
        WriteProjectXml(project, document);
        std::ostringstream element;
        document.document_element().print(element, "\t", pugi::format_default);
        const std::string session = m_folder.File("work/session.xml");
        std::ofstream(session, std::ios::binary)
            << "<?xml version=\"1.0\"?>\n<Session>\n"
            << element.str() << "<KORB WorkbenchProjectId=\"7\" />\n<Datafile name=\"sites.csv\" />\n"
            << "</Session>\n";
        return session;
    }

    // Takes the file in by the case's way and runs the pipeline twice.
    void TakeInAndRunTwice()
    {
        const TwoSiteCase& c = GetParam();
        switch (c.way)
        {
        case EWay::eFieldTrial:
            NewProject(kFieldTrialType);
            ASSERT_NE(GetCurrentProject(), nullptr) << testing::PrintToString(host.BoxTexts());
            AddData(
                [](Dialog& dialog)
                {
                    data_selection_test::Pick(dialog, kFieldCandidates, {"Yield", "Height"}, kFieldAddTrait);
                    data_selection_test::ChooseText(dialog, kFieldLines, "Genotype");
                    data_selection_test::ChooseText(dialog, kFieldReplicates, "Rep");
                    data_selection_test::ChooseText(dialog, kFieldEnvironment, "Site");
                });
            break;
        case EWay::eGxE:
            NewProject(kGxEType);
            ASSERT_NE(GetCurrentProject(), nullptr) << testing::PrintToString(host.BoxTexts());
            AddData(
                [](Dialog& dialog)
                {
                    data_selection_test::Pick(dialog, kPhenoCandidates, {"Yield", "Height"}, kPhenoAddTrait);
                    data_selection_test::ChooseText(dialog, kPhenoGenotype, "Genotype");
                    data_selection_test::ChooseText(dialog, kPhenoEnvironment, "Site");
                });
            break;
        case EWay::eTvxSession:
            ASSERT_EQ(OpenProjectInPlaceOfCurrent(WriteSessionFile()), 0);
            break;
        }
        ASSERT_NE(GetCurrentProject(), nullptr);
        CProject& project = *GetCurrentProject();
        EXPECT_EQ(NewBoxes(), Texts{}) << "the boxes before the run\n" << m_shell->output;
        if (CSEAPipeline* sea = project.GetSEAPipeline())
        {
            // The environments come with the engine's answer after the import.
            const auto names = [sea]
            {
                Texts sites;
                for (const CEnvironment& site : sea->environments.GetAll())
                    sites.push_back(site.GetName());
                return sites;
            };
            WaitFor([&] { return names().size() == 2; }, std::chrono::seconds(10));
            EXPECT_EQ(names(), (Texts{"Ede", "Lelystad"})) << m_shell->output;
            for (CTrait* trait = sea->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
                trait->SetActive(true);
        }

        // The user's choice of traits: both, in every way.
        if (CGxEPipeline* gxe = project.GetGxEPipeline())
            for (CTrait* trait = gxe->traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
                trait->SetActive(true);
        for (int run = 1; run <= 2; ++run)
        {
            SCOPED_TRACE("run " + std::to_string(run));
            EXPECT_EQ(RunPipelineAndListProblems(), "") << m_shell->output;
        }
        // The work files of the combination are gone once it has read them. R's own words of each
        // job, kept beside its results ("output<n>.txt"), hold no error or warning.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder.File("work")))
        {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name != "BLUPsToCombine.xlsx" && name != "Results_blues.csv") << entry.path();
            if (name.starts_with("output") && name.ends_with(".txt"))
            {
                std::ifstream file(entry.path());
                const std::string text((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
                EXPECT_TRUE(text.find("Error") == std::string::npos &&
                            text.find("Warning") == std::string::npos)
                    << entry.path() << ":\n"
                    << text;
            }
        }
    }

    std::string m_csv;
};

class TwoSiteRunsUnderR : public TwoSiteRunsUnderTheEngineLanguage
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveProgram(MIRELTA_R_FOLDER "/Rscript", "r-base-core"));
        ASSERT_TRUE(HaveRPackage(MIRELTA_RLIB_DIR, "ZIRAD", "mirelta_zirad_rlib"));
        ::setenv("R_LIBS", MIRELTA_RLIB_DIR, 1);
        m_underTheEngineLanguage = false;
        StartSession("");
        ASSERT_TRUE(IsREngine()) << "the configuration chose R";
        WriteTheCsv();
    }

    // The user chose R in the Component Manager before.
    void BeforeProgramStart() override { SaveConfigurationChoosingR(); }

    void TearDown() override
    {
        TwoSiteRunsUnderTheEngineLanguage::TearDown();
        ForgetTheChoiceOfR();
    }
};

TEST_P(TwoSiteRunsUnderR, RunsTwiceToPipelineCompleteWithNoFault)
{
    TakeInAndRunTwice();
}

TEST_P(TwoSiteRunsUnderTheEngineLanguage, RunsTwiceToPipelineCompleteWithNoFault)
{
    ASSERT_TRUE(fs::exists(GetEngineServerPath())) << GetEngineServerPath();
    TakeInAndRunTwice();
}

INSTANTIATE_TEST_SUITE_P(Ways, TwoSiteRunsUnderTheEngineLanguage,
                         testing::Values(TwoSiteCase{"FieldTrial", EWay::eFieldTrial, false},
                                         TwoSiteCase{"FieldTrialWithAnEntryColumn", EWay::eFieldTrial, true},
                                         TwoSiteCase{"GxE", EWay::eGxE, false},
                                         TwoSiteCase{"GxEWithAnEntryColumn", EWay::eGxE, true},
                                         TwoSiteCase{"TvxSessionWithAnEntryColumn", EWay::eTvxSession, true}),
                         [](const testing::TestParamInfo<TwoSiteCase>& each)
                         { return std::string(each.param.name); });

INSTANTIATE_TEST_SUITE_P(Ways, TwoSiteRunsUnderR,
                         testing::Values(TwoSiteCase{"FieldTrial", EWay::eFieldTrial, false},
                                         TwoSiteCase{"FieldTrialWithAnEntryColumn", EWay::eFieldTrial, true},
                                         TwoSiteCase{"GxE", EWay::eGxE, false},
                                         TwoSiteCase{"GxEWithAnEntryColumn", EWay::eGxE, true},
                                         TwoSiteCase{"TvxSessionWithAnEntryColumn", EWay::eTvxSession, true}),
                         [](const testing::TestParamInfo<TwoSiteCase>& each)
                         { return std::string(each.param.name); });

} // namespace
