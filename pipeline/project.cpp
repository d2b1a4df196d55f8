/*
 * Keeps the state of one project: its kind, the pipeline of that kind, the graphs, the folders and
 * the fault status of a run. The three typed pipeline pointers exclude each other, and each
 * SetPipeline changes the pointer and m_kind together to keep them in step. The list of further
 * pipelines is separate and is emptied only by Reset.
 */
#include "pipeline/project.h"

#include "core/format_string.h"
#include "core/path_helpers.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
CTVXInformation MakeEmptyTVXInformation()
{
    return CTVXInformation("", "", "", -1, 1, false);
}
} // namespace

CProject::CProject(std::int32_t kind, std::string_view name)
    : m_kind(kind), m_tvx(MakeEmptyTVXInformation()), m_faults(0, true), m_name(name)
{
    // Any other kind makes no pipeline, so all three pointers stay null while m_kind keeps the
    // number passed.
    switch (kind)
    {
    case eSEA:
        m_seaPipeline = std::make_unique<CSEAPipeline>();
        break;
    case eGxE:
        m_gxePipeline = std::make_unique<CGxEPipeline>();
        break;
    case eSEQTL:
        m_seqtlPipeline = std::make_unique<CSEQTLPipeline>();
        break;
    default:
        break;
    }
}

CProject::~CProject() = default;

void CProject::Reset()
{
    m_kind = eNoSinglePipeline;
    m_tvx = MakeEmptyTVXInformation();
    m_graphs = CGraphList();
    for (std::string* text : {&m_dataStoreFile, &m_dataFile, &m_runOutputFolder, &m_timeStamp, &m_projectFile,
                              &m_name, &m_outputFolder})
        text->clear();
    DeletePipelines();
    m_pipelineList.clear();
}

void CProject::DeletePipelines()
{
    m_seaPipeline.reset();
    m_gxePipeline.reset();
    m_seqtlPipeline.reset();
}

void CProject::SetPipeline(std::unique_ptr<CSEAPipeline> pipeline)
{
    // The old pipeline dies here, whatever its kind, so pointers into it must not be used after
    // the call.
    DeletePipelines();
    m_seaPipeline = std::move(pipeline);
    m_kind = eSEA;
}

void CProject::SetPipeline(std::unique_ptr<CGxEPipeline> pipeline)
{
    DeletePipelines();
    m_gxePipeline = std::move(pipeline);
    m_kind = eGxE;
}

void CProject::SetPipeline(std::unique_ptr<CSEQTLPipeline> pipeline)
{
    DeletePipelines();
    m_seqtlPipeline = std::move(pipeline);
    m_kind = eSEQTL;
}

void CProject::AddToPipelineList(std::unique_ptr<CPipeline> pipeline)
{
    // A null pipeline is dropped, so users of the list need no null test.
    if (pipeline != nullptr)
        m_pipelineList.push_back(std::move(pipeline));
}

void CProject::MakeTimeStamp()
{
    // The stamp names the run's result folders and counts only seconds: a run started in the same
    // second as the one before would write into that run's folders (its graphs numbered on from
    // the other run's). So each stamp is later than the last one this program made; at worst a
    // run starts up to a second later.
    static std::time_t lastStamped = 0;
    std::time_t now = std::time(nullptr);
    // With a last stamp of 100, a clock at 99 or 100 waits for 101. At 98 the clock was set back
    // by two seconds or more, and the loop ends at once instead of waiting for it to catch up.
    while (now <= lastStamped && lastStamped - now < 2)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        now = std::time(nullptr);
    }
    lastStamped = now;
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. Hyphens in the time
    // keep colons out of folder names.
    m_timeStamp = FormatString("%04d-%02d-%02dT%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void CProject::ArmFaultStatus()
{
    // The status starts as a pending fault, so a run that ends without calling SetFaultStatus does
    // not look successful.
    m_faults.SetFault(true);
    m_faults.SetCode(0);
    m_faults.SetPending(true);
}

void CProject::SetFaultStatus(std::int32_t code, bool isFault)
{
    m_faults.SetCode(code);
    m_faults.SetFault(isFault);
    m_faults.SetPending(false);
}

std::string CProject::GetGraphListPath() const
{
    // The first match wins: the page path the graph list already has, the output directory of a
    // TVX session, the run's folder, then the project's output folder.
    if (!m_graphs.GetPagePath().empty())
        return m_graphs.GetPagePath();
    std::string folder = m_outputFolder;
    if (IsTVXSession())
        folder = m_tvx.GetOutputDirectory();
    else if (!m_runOutputFolder.empty())
        folder = m_runOutputFolder;
    return CombinePath(folder, "graphlist.htm");
}

std::string CProject::WriteGraphList(bool withEnvironmentHeadings) const
{
    return WriteGraphListPage(m_graphs, withEnvironmentHeadings);
}
