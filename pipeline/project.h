#pragma once

// The open project: its kind, the one pipeline of that kind, the TVX session record, the graph
// list, the record of the engine's last fault and the names of the project's files and folders.
// There is at most one at a time (pipeline/current_project.h).
//
// The project lives in pipeline/ rather than core/ because it owns pipelines; core/ does not
// depend on pipeline/.

#include "core/graph_list.h"
#include "core/quarnel_faults.h"
#include "core/tvx_information.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CProject
{
public:
    enum EKind : std::int32_t
    {
        eSEA = 0,
        eGxE = 1,
        eSEQTL = 2,
        // No single pipeline: the state after Reset, kept by a project file whose pipelines are
        // held in the pipeline list.
        eNoSinglePipeline = 4,
    };

    // An empty TVX record (project id -1, serial 1, may not default its output directory), an
    // empty graph list, an armed fault record, empty texts but the name, and a new pipeline of
    // the kind (none for kind 4).
    CProject(std::int32_t kind, std::string_view name);
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;
    ~CProject();

    // Kind 4; fresh TVX record and graph list; empties the data store file, data file, run
    // output folder, time stamp, project file, name and output folder (the summary statistics,
    // genotype and map files stay); deletes every pipeline.
    void Reset();

    std::int32_t GetKind() const { return m_kind; }
    // The pipeline of the project's kind; null for the other kinds.
    CSEAPipeline* GetSEAPipeline() const { return m_seaPipeline.get(); }
    CGxEPipeline* GetGxEPipeline() const { return m_gxePipeline.get(); }
    CSEQTLPipeline* GetSEQTLPipeline() const { return m_seqtlPipeline.get(); }
    // The pipelines of a project file that holds several or one of another type (kind 4).
    const std::vector<std::unique_ptr<CPipeline>>& GetPipelineList() const { return m_pipelineList; }

    // For the project file reader: the pipeline becomes the project's pipeline and the kind
    // becomes its kind; the pipelines of the other kinds are deleted.
    void SetPipeline(std::unique_ptr<CSEAPipeline> pipeline);
    void SetPipeline(std::unique_ptr<CGxEPipeline> pipeline);
    void SetPipeline(std::unique_ptr<CSEQTLPipeline> pipeline);
    // For the project file reader: appends a pipeline to the pipeline list.
    void AddToPipelineList(std::unique_ptr<CPipeline> pipeline);

    // The engine's working data store, in forward slashes.
    std::string GetDataStoreFile() const { return m_dataStoreFile; }
    void SetDataStoreFile(std::string_view path) { m_dataStoreFile = path; }
    // The phenotypic data file named by a session file.
    std::string GetDataFile() const { return m_dataFile; }
    void SetDataFile(std::string_view path) { m_dataFile = path; }
    // The folder of the current pipeline run.
    std::string GetRunOutputFolder() const { return m_runOutputFolder; }
    void SetRunOutputFolder(std::string_view folder) { m_runOutputFolder = folder; }
    // The local time of the current run, "%04d-%02d-%02dT%02d-%02d-%02d".
    const std::string& GetTimeStamp() const { return m_timeStamp; }
    void MakeTimeStamp();
    std::string GetProjectFile() const { return m_projectFile; }
    void SetProjectFile(std::string_view path) { m_projectFile = path; }
    std::string GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = name; }
    // Where results go.
    std::string GetOutputFolder() const { return m_outputFolder; }
    void SetOutputFolder(std::string_view folder) { m_outputFolder = folder; }
    std::string GetSummaryStatsFile() const { return m_summaryStatsFile; }
    void SetSummaryStatsFile(std::string_view path) { m_summaryStatsFile = path; }
    std::string GetGenotypeFile() const { return m_genotypeFile; }
    void SetGenotypeFile(std::string_view path) { m_genotypeFile = path; }
    std::string GetMapFile() const { return m_mapFile; }
    void SetMapFile(std::string_view path) { m_mapFile = path; }

    CTVXInformation GetTVXInformation() const { return m_tvx; }
    void SetTVXInformation(const CTVXInformation& record) { m_tvx = record; }
    // True when the TVX record has an output directory: the project came from a session file.
    bool IsTVXSession() const { return !m_tvx.GetOutputDirectory().empty(); }
    void DefaultTVXOutputDirectory(std::string_view path) { m_tvx.DefaultOutputDirectory(path); }
    void SetTVXOutputSerial(std::int32_t serial) { m_tvx.SetOutputSerial(serial); }

    // Before a run under the engine language: fault, code 0, pending.
    void ArmFaultStatus();
    // Keeps the code and kind of a reported fault or warning; no longer pending.
    void SetFaultStatus(std::int32_t code, bool isFault);
    bool IsFaultPending() const { return m_faults.IsPending(); }
    // "Fault <code>, code" or "Warning <code>, code".
    std::string GetFaultText() const { return m_faults.GetText(); }

    // Appends the graph unless the same path text is listed already.
    void AddGraph(std::string_view path) { m_graphs.Add(path); }
    void ClearGraphs() { m_graphs.Clear(); }
    const CGraphList& GetGraphList() const { return m_graphs; }
    // The graph list's own path when it has one; otherwise "graphlist.htm" in the TVX output
    // directory for a session, else in the run output folder when set, else in the output
    // folder.
    std::string GetGraphListPath() const;
    // The text of the graph list page; with headings, each graph under the environment folder
    // it lies in.
    std::string WriteGraphList(bool withEnvironmentHeadings) const;

private:
    void DeletePipelines();

    std::int32_t m_kind;
    std::unique_ptr<CSEAPipeline> m_seaPipeline;
    std::unique_ptr<CGxEPipeline> m_gxePipeline;
    std::unique_ptr<CSEQTLPipeline> m_seqtlPipeline;
    std::vector<std::unique_ptr<CPipeline>> m_pipelineList;
    CTVXInformation m_tvx;
    CGraphList m_graphs;
    CQuarnelFaults m_faults;
    std::string m_dataStoreFile;
    std::string m_dataFile;
    std::string m_runOutputFolder;
    std::string m_timeStamp;
    std::string m_projectFile;
    std::string m_name;
    std::string m_outputFolder;
    std::string m_summaryStatsFile;
    std::string m_genotypeFile;
    std::string m_mapFile;
};
