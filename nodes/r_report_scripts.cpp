/*
 * Builds the two R report scripts of a single-environment project by turning project data and
 * caller-supplied paths into defines for an R template. Both builders first obtain the pipeline
 * through RequirePipeline, then add their defines, share the TVX ones through TVXSessionDefines,
 * and finish in ProcessNodeTemplate. Single values pass through RText because the templates put
 * them inside R quotes, while ready-made lists go in as they are. The define names must match the
 * placeholders of the template in use, and these differ between the two scripts.
 */
#include "nodes/r_report_scripts.h"

#include "core/exceptions.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/r_report_templates.h"
#include "nodes/script_values.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"

#include <vector>

namespace
{

const CSEAPipeline& RequirePipeline(const CProject& project)
{
    const CSEAPipeline* sea = project.GetSEAPipeline();
    // Both builders call this before anything else, so a project of another kind fails before any
    // script text exists.
    if (sea == nullptr)
        ThrowInvalidInput(kInvalidData, "the project is not a single-environment project.");
    return *sea;
}

// The inside of an R string.
std::string RText(const std::string& text)
{
    return EscapeForR(text);
}

// Walks the linked traits from first to last and keeps that order in the report; inactive traits
// are left out. With no active trait, FormatRNameList receives an empty list.
std::string ActiveTraitList(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
    {
        if (trait->IsActive())
            names.push_back(trait->GetName());
    }
    return FormatRNameList(names);
}

std::string PlotNumberFactor(const CDesign& design)
{
    return design.GetPlotNo().empty() ? std::string("PlotNo") : design.GetPlotNo();
}

// The TVX defines that both scripts share, in their order: RunningFromTVX, JavaHome, TVXJavaHome.
std::string TVXSessionDefines(const CProject& project, const std::string& javaHome)
{
    std::string defines;
    defines += MakeDefineChoice("RunningFromTVX", project.IsTVXSession(), "1", "");
    // The quotes are part of the value, since the template writes JAVA_HOME=<JavaHome> without
    // any. An empty folder therefore still gives a valid R string.
    defines += MakeDefine("JavaHome", "\"" + RText(javaHome) + "\"");
    // Always 0 or 1, never empty, because the templates compare it with "==1"; RunningFromTVX is
    // tested bare and may be empty.
    defines += MakeDefine("TVXJavaHome", javaHome.empty() ? "0" : "1");
    return defines;
}

} // namespace

std::string BuildFieldTrialReportScriptR(const CProject& project, const std::string& workingFolder,
                                         const std::string& fileName, const RReportTVXFiles& tvx,
                                         const std::string& javaHome, const std::string& missingTraitsFile,
                                         const CEnvironment& environment, bool multipleTraits)
{
    const CSEAPipeline& sea = RequirePipeline(project);

    std::string defines;
    // The template places the list in c(...) without quotes, so the quoting has to come from
    // FormatRNameList, and RText is not applied to the result.
    defines += MakeDefine("TraitList", ActiveTraitList(sea.traits));
    defines += MakeDefine("WorkingFolder", RText(workingFolder));
    // The slashes are turned before the escaping, so a path separator never reaches RText as a
    // backslash.
    defines += MakeDefine("DataStoreName", RText(ToForwardSlashes(project.GetDataStoreFile())));
    defines += MakeDefine("EnvName", RText(environment.GetLabel()));
    defines += TVXSessionDefines(project, javaHome);
    // In the template this flag encloses everything after setwd, the TVX export included.
    defines += MakeDefineChoice("MultipleTraits", multipleTraits, "1", "");
    // The template compares the count with 1: with three active environments the test "3 == 1"
    // fails and this script leaves the TVX export out.
    defines += MakeDefineInt("NumberActiveEnvs", sea.environments.CountActive());
    defines += MakeDefine("Filename", RText(fileName));
    defines += MakeDefine("TVXOutputFilename", RText(tvx.output));
    defines += MakeDefine("TVXSummaryFilename", RText(tvx.summary));
    defines += MakeDefine("TVXOutlierFilename", RText(tvx.outlier));
    defines += MakeDefine("MissingTraitsFile", RText(missingTraitsFile));
    defines += MakeDefine("EntryNo", RText(sea.genotypes.GetEntry()));
    defines += MakeDefine("Genotypes", RText(sea.genotypes.GetName()));
    defines += MakeDefine("Environments", RText(sea.environments.GetEnvironmentFactor()));
    defines += MakeDefine("PlotNo", RText(PlotNumberFactor(sea.design)));
    return ProcessNodeTemplate("BuildFieldTrialReportScriptR", defines, kFieldTrialReportRTemplate);
}

std::string BuildCombinedReportScriptR(const CProject& project, const std::string& workingFolder,
                                       const std::string& fileName, const std::string& summaryFileName,
                                       const std::string& environmentNames,
                                       const std::string& predictionFileNames,
                                       const std::string& qtlFileNames, const RReportTVXFiles& tvx,
                                       const std::string& javaHome, const std::string& missingTraitsFile)
{
    const CSEAPipeline& sea = RequirePipeline(project);

    std::string defines;
    defines += MakeDefine("ProjectName", RText(project.GetName()));
    defines += MakeDefine("WorkingFolder", RText(workingFolder));
    defines += TVXSessionDefines(project, javaHome);
    // Already a list of quoted R strings, such as "A","B", which the template wraps in c(...).
    // Passing it through RText would escape those quotes and break the list; the same holds for
    // Prednames and QTLnames below.
    defines += MakeDefine("EnvNames", environmentNames);
    defines += MakeDefine("TimeStamp", RText(project.GetTimeStamp()));
    defines += MakeDefine("Filename", RText(fileName));
    defines += MakeDefine("SummaryFilename", RText(summaryFileName));
    defines += MakeDefine("Prednames", predictionFileNames);
    defines += MakeDefine("QTLnames", qtlFileNames);
    defines += MakeDefine("TVXOutputFilename", RText(tvx.output));
    defines += MakeDefine("TVXSummaryFilename", RText(tvx.summary));
    defines += MakeDefine("TVXOutlierFilename", RText(tvx.outlier));
    // The same data store path that the other script calls DataStoreName; here the template names
    // it Rdata.
    defines += MakeDefine("Rdata", RText(ToForwardSlashes(project.GetDataStoreFile())));
    defines += MakeDefine("EntryNo", RText(sea.genotypes.GetEntry()));
    defines += MakeDefine("Genotypes", RText(sea.genotypes.GetName()));
    defines += MakeDefine("MissingTraitsFile", RText(missingTraitsFile));
    defines += MakeDefine("Environments", RText(sea.environments.GetEnvironmentFactor()));
    defines += MakeDefine("PlotNo", RText(PlotNumberFactor(sea.design)));
    return ProcessNodeTemplate("BuildCombinedReportScriptR", defines, kCombinedReportRTemplate);
}
