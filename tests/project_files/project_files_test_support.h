/*
 * Lets tests run the project file code and then look at what it asked of its surroundings. While
 * the fixture lives, requests for data go to the recording services and end up in `calls`, and
 * messages end up in the shell of the engine environment. The pipeline builders return small
 * pipelines owned by the caller; ProjectElementText puts one into a project and gives its XML,
 * which SessionText can wrap into a session file. WriteBytes then puts such text on disk for the
 * reader under test.
 */
#pragma once

// Test support for project and session files: data services that record every call in order,
// an engine link with a recording shell in scratch user folders, small pipelines of each kind
// and helpers for the files the tests write.

#include "core/format_string.h"
#include "core/xml_file.h"
#include "engine/stats_engine.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "project_files/project_data_services.h"
#include "project_files/project_files.h"
#include "project_files/project_xml.h"
#include "tests/engine/engine_test_support.h"
#include "tests/outside_programs.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace project_files_test
{

// Each call as one line: the name, then its arguments separated by blanks.
class CRecordingDataServices : public CProjectDataServices
{
public:
    // Registers itself for as long as it lives. The destructor sets the registration to null and
    // does not restore an earlier one, so two of these must not overlap.
    CRecordingDataServices() { SetProjectDataServices(this); }
    ~CRecordingDataServices() override { SetProjectDataServices(nullptr); }
    // Not copyable: the registration holds the address of one object, and the destructor of a copy
    // would clear it while the original is still in use.
    CRecordingDataServices(const CRecordingDataServices&) = delete;
    CRecordingDataServices& operator=(const CRecordingDataServices&) = delete;

    bool ImportPhenotypicData(CProject& project) override { return Record("ImportPhenotypicData", project); }
    bool ImportFieldTrialData(CProject& project) override { return Record("ImportFieldTrialData", project); }
    bool ImportGxEData(CProject& project) override { return Record("ImportGxEData", project); }
    bool ImportQtlPhenotypicData(CProject& project) override
    {
        return Record("ImportQtlPhenotypicData", project);
    }
    // Logs the summary statistics file, unlike the imports above, which log the project's data
    // file through Record.
    bool ImportGxESummaryStatistics(CProject& project) override
    {
        calls.push_back("ImportGxESummaryStatistics " + project.GetSummaryStatsFile());
        return true;
    }
    bool RetrieveBlueSummary(const std::string& saved, CProject&) override
    {
        calls.push_back("RetrieveBlueSummary " + saved);
        return true;
    }
    bool ImportMarkerData(const std::string& genotypeFile, const std::string& mapFile, int fileKind,
                          const CQTLPopulation& population, char missingValue, char columnSeparator,
                          const std::string& alleleSeparator, int flag) override
    {
        // The population appears as its type number, and the column separator as "tab" or "other",
        // so a tab is easy to see in an expected line. An empty allele separator leaves two blanks
        // in a row before the flag.
        calls.push_back(FormatString("ImportMarkerData %s %s %d %d %c %s %s %d", genotypeFile.c_str(),
                                     mapFile.c_str(), fileKind, static_cast<int>(population.GetType()),
                                     missingValue, columnSeparator == '\t' ? "tab" : "other",
                                     alleleSeparator.c_str(), flag));
        return true;
    }
    void ShowLoadingNotice(bool flag) override
    {
        calls.push_back(flag ? "ShowLoadingNotice 1" : "ShowLoadingNotice 0");
    }
    void CopyDataStoreToProject(const std::string& projectFile, CProject&) override
    {
        calls.push_back("CopyDataStoreToProject " + projectFile);
    }
    void CopyRDataStoreToProject(CProject&, const std::string& projectFile, int restore) override
    {
        calls.push_back(FormatString("CopyRDataStoreToProject %s %d", projectFile.c_str(), restore));
    }
    std::string BuildStoreScript(const std::string& dataStoreFile, const std::vector<std::string>& names,
                                 const std::string& testName) override
    {
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : ",") + name;
        calls.push_back("BuildStoreScript " + dataStoreFile + " " + joined + " [" + testName + "]");
        // A fixed line that stands in for the real script, so that a test can find it, with the
        // store's path, in whatever text it is built into.
        return "STORE '" + dataStoreFile + "'\n";
    }
    std::string BuildMarkerDataCheckScript(const std::string& dataStoreFile) override
    {
        calls.push_back("BuildMarkerDataCheckScript " + dataStoreFile);
        return "CHECKMARKERS '" + dataStoreFile + "'\n";
    }
    void FillProjectTree(CProject& project) override
    {
        calls.push_back("FillProjectTree " + project.GetName());
    }
    void RefreshTraitBranch() override { calls.push_back("RefreshTraitBranch"); }
    void RefreshEnvironmentBranch() override { calls.push_back("RefreshEnvironmentBranch"); }
    void ShowPipelineDiagram(int kind) override
    {
        calls.push_back(FormatString("ShowPipelineDiagram %d", kind));
    }
    void SetEngineWorkingDirectory(const std::string& folder) override
    {
        calls.push_back("SetEngineWorkingDirectory " + folder);
    }
    void CloseProjectWindows() override { calls.push_back("CloseProjectWindows"); }

    // In order of arrival and not cleared by this class; a test that looks at one step alone
    // clears it first.
    std::vector<std::string> calls;

private:
    // Reports success each time, so the project code carries on as if the data had been imported.
    bool Record(const char* name, CProject& project)
    {
        calls.push_back(std::string(name) + " " + project.GetDataFile());
        return true;
    }
};

// The engine link in scratch user folders with a recording shell, the recording data services,
// fresh analysis settings and the engine language as the engine.
class ProjectFilesTest : public ::testing::Test
{
protected:
    // The analysis options are global, so each test starts from fresh ones whatever ran before.
    void SetUp() override { InitAnalysisOptions(); }
    // Runs before the members are destroyed, so the project is deleted while the recording
    // services and the engine environment are still there. Neither the project nor changed options
    // carry over to the next test.
    void TearDown() override
    {
        DeleteCurrentProject();
        InitAnalysisOptions();
    }

    std::string Scratch(const std::string& name) const { return m_environment.scratch() / name; }
    engine_test::CRecordingShell& Shell() { return m_environment.shell(); }
    // Returned by reference, so a test that loops over cases can clear the messages between them.
    std::vector<engine_test::MessageBoxCall>& Messages() { return m_environment.shell().messages; }

    // Declared before the services, so it is built first and destroyed last; the services
    // unregister while the environment still exists.
    engine_test::EngineLinkEnvironment m_environment;
    CRecordingDataServices m_services;
};

// Replaces the current engine. The test of name limits calls it before reading structure names of
// 128 characters, which are accepted with this engine.
inline void UseREngine()
{
    SetStatsEngine(std::make_unique<CRStatsEngine>());
}

inline std::string ReadBytes(const std::string& path)
{
    return engine_test::ReadFile(path);
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Makes the folders above the file first; folders that already exist are no error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    engine_test::WriteFile(path, bytes);
}

// A single-environment pipeline whose design is chosen, so that it can be written.
inline std::unique_ptr<CSEAPipeline> MakeSEA(const std::string& firstEnvironment, const std::string& trait)
{
    auto pipeline = std::make_unique<CSEAPipeline>();
    pipeline->AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline->design = CDesign(CDesign::eRandomizedBlock, "Rep", "", "", "", "", "", "");
    pipeline->genotypes = CGenotypes("Variety", "", "", "");
    pipeline->environments = CEnvironments("", "Site");
    // The two environments carry opposite flags, so a file that held the same flag for both would
    // differ from what was built.
    pipeline->environments.Add(CEnvironment(firstEnvironment, "", false));
    pipeline->environments.Add(CEnvironment("Later", "", true));
    pipeline->traits.Append(trait, true);
    return pipeline;
}

// One environment and one trait; unlike MakeSEA it adds no node and sets no design.
inline std::unique_ptr<CGxEPipeline> MakeGxE()
{
    auto pipeline = std::make_unique<CGxEPipeline>();
    pipeline->genotypes = CGenotypes("Variety", "", "", "");
    pipeline->environments = CEnvironments("", "Site");
    pipeline->environments.Add(CEnvironment("E1", "", true));
    pipeline->traits.Append("Yield", true);
    return pipeline;
}

// Has two traits, Yield before Height, and a population, which the other two builders do not set.
inline std::unique_ptr<CSEQTLPipeline> MakeSEQTL()
{
    auto pipeline = std::make_unique<CSEQTLPipeline>();
    pipeline->traits.Append("Yield", true);
    pipeline->traits.Append("Height", true);
    pipeline->genotypes = CGenotypes("Line", "", "", "");
    pipeline->population = CQTLPopulation(CQTLPopulation::eRIL, 6);
    pipeline->environments = CEnvironments("", "Site");
    pipeline->environments.Add(CEnvironment("E1", "", true));
    return pipeline;
}

// The text of a "MireltaProject" element holding one pipeline of the kind (0, 1 or 2).
inline std::string ProjectElementText(int kind, const std::string& name)
{
    // Starts without a pipeline of its own; SetPipeline below then gives it the one that matches
    // the kind. Any kind other than eSEA and eGxE gets the QTL pipeline.
    CProject project(CProject::eNoSinglePipeline, name);
    if (kind == CProject::eSEA)
        project.SetPipeline(MakeSEA("Wag2021", "Yield"));
    else if (kind == CProject::eGxE)
        project.SetPipeline(MakeGxE());
    else
        project.SetPipeline(MakeSEQTL());
    pugi::xml_document document;
    WriteProjectXml(project, document);
    std::ostringstream text;
    // Prints the root element, not the document, so no XML declaration comes out. SessionText
    // writes its own, and a second one in the middle of a file would make it malformed.
    document.document_element().print(text, "\t", pugi::format_default);
    return text.str();
}

// A session file around a project element; `korb` and `files` are the attributes of "KORB"
// and the data file elements, as written.
inline std::string SessionText(const std::string& projectElement, const std::string& korb,
                               const std::string& files)
{
    // The pieces go in as they are, without escaping, so the caller writes them as XML: `korb`
    // given as OutputDirectory="out" becomes <KORB OutputDirectory="out"/>. This also lets a test
    // put in character references.
    return "<?xml version=\"1.0\"?>\n<Session>\n" + projectElement + "<KORB " + korb + "/>\n" + files +
           "</Session>\n";
}

// Well-formed for xmllint.
inline void ExpectWellFormed(const std::string& path)
{
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    ASSERT_TRUE(HaveProgram("/usr/bin/xmllint", "libxml2-utils"));
    // The quotes keep a path with blanks in one piece for the shell; the path itself must hold no
    // single quote. With --noout xmllint prints just its errors, and its exit status of 0 means
    // well-formed.
    const std::string command = "/usr/bin/xmllint --noout '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace project_files_test
