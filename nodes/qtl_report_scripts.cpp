/*
 * Turns node settings and run details into finished scripts for QTL reports and exports. Each
 * builder collects its placeholder values in one string of defines and passes it with a template
 * to ProcessNodeTemplate. The Flapjack export goes through this twice: its QFLAPJACK statements
 * are built first, then inserted between fixed pieces of text that are processed as a whole.
 * Values placed inside quotes are escaped for the engine or for R, while names of engine
 * structures go in unchanged.
 */
#include "nodes/qtl_report_scripts.h"

#include "core/format_string.h"
#include "core/path_helpers.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/text_escaping.h"
#include "engine/template_defines.h"
#include "nodes/qtl_report_templates.h"
#include "nodes/qtl_scan_scripts.h"
#include "nodes/script_values.h"

#include <algorithm>

const char* const kFlapjackCommandRefused =
    "Flapjack was not started because its folder or the project path holds a quote or a control character.";

namespace
{

// A character that could end a quoted argument of the command line or split the command.
bool IsUnsafeInCommand(char c)
{
    // Plain char may be signed, and then bytes from 0x80 up would be negative and count as control
    // characters. The UTF-8 byte 0xC3 of an accented letter would be -61, below 0x20; as unsigned
    // it is 195 and passes.
    const auto code = static_cast<unsigned char>(c);
    // A blank is 0x20 and so passes, which is fine because the command puts its paths in double
    // quotes.
    return c == '"' || c == '\'' || code < 0x20 || code == 0x7f;
}

// An empty path passes, so an unset Flapjack folder does not cause a refusal.
bool IsSafeInCommand(const std::string& path)
{
    return std::none_of(path.begin(), path.end(), IsUnsafeInCommand);
}

// The Flapjack folder in forward slashes with a trailing "/"; empty when none is set.
std::string FlapjackExecutableFolder(const CExportQTLResultsNode& node)
{
    const std::string folder = ToForwardSlashes(node.GetFlapjackFolder());
    // An empty folder must stay empty: the command then names plain flapjack, where an added slash
    // would make it /flapjack in the root folder.
    if (folder.empty() || EndsWith(folder, "/"))
        return folder;
    return folder + "/";
}

// The path in forward slashes as a quoted engine string, or the empty text for an empty path.
std::string QuotedPathOrNothing(const std::string& path)
{
    return path.empty() ? std::string() : EngineListItem(ToForwardSlashes(path));
}

} // namespace

std::string BuildQtlReportScript(const CQTLReportNode& node, const std::string& trait, int runIndex,
                                 const std::string& resultFolder, const std::string& timeStamp,
                                 const std::string& projectName, bool sequential,
                                 const CEnvironment& environment)
{
    const bool perTrait = node.IsPerTraitReport();
    std::string defines;
    defines += MakeDefine("Trait", EngineStringText(trait));
    defines += MakeDefineInt("Index", runIndex);
    defines +=
        MakeDefine("WorkFolder", EngineStringText(ToForwardSlashes(RemoveTrailingSeparator(resultFolder))));
    // Trait Yield with run index 2 gives Yield_Report and _qtl_save[2]; a report that is not per
    // trait gives Report and _qtl_save[], which covers the saved models of all runs.
    defines += MakeDefineChoice("OutFilePrefix", perTrait, EngineStringText(trait) + "_Report", "Report");
    defines += MakeDefineChoice("QSave", perTrait, FormatString("_qtl_save[%d]", runIndex), "_qtl_save[]");
    // Besides the date line, the stamp forms the folder name in the link back to the combined
    // report, so that report must be stored under the same stamp.
    defines += MakeDefine("TimeStamp", EngineStringText(timeStamp));
    defines += MakeDefine("ProjectName", EngineStringText(projectName));
    // A flag instead of comparing the name in the template: a name holding a double quote
    // would end the compared text early and make the condition unreadable.
    defines += MakeDefineFlag("HasProjectName", !projectName.empty());
    defines += MakeDefineFlag("Sequential", sequential);
    defines += MakeDefine("EnvName", EngineStringText(AnsiToUtf8(environment.GetLabel())));
    return ProcessNodeTemplate(__func__, defines, kQtlReportTemplate);
}

std::string BuildQFlapjackStatement(const CExportQTLResultsNode& node, const std::string& folder,
                                    bool useSavedModel, const std::string& savedModel,
                                    const std::string& projectPath, bool noQtlFile)
{
    // The folder is checked here but does not appear in the statement itself.
    RequireInputs({Value("result folder", folder), Value("Flapjack project file", projectPath)});
    const bool hasQtlFile = !node.GetQTLFile().empty();

    std::string defines;
    defines += MakeDefineChoice("Decimals", node.GetExportOptions().decimalDot, "dot", "automatic");
    defines += MakeDefine("FlapjackProject", EngineStringText(ToForwardSlashes(projectPath)));
    if (!node.GetFlapjackFolder().empty())
        defines += MakeDefine("FlapjackPath", QuotedPathOrNothing(node.GetFlapjackFolder()));
    if (!node.GetTraitsFile().empty())
        defines += MakeDefine("TraitFile", QuotedPathOrNothing(node.GetTraitsFile()));
    if (hasQtlFile && !noQtlFile)
        defines += MakeDefine("QTLFile", QuotedPathOrNothing(node.GetQTLFile()));
    // The node's QTL file takes precedence over the saved model. This holds even when noQtlFile
    // leaves the file out, so that variant carries neither source.
    if (!hasQtlFile && useSavedModel)
        defines += MakeDefine("Qsave", savedModel + "[1]");
    return ProcessNodeTemplate(__func__, defines, kQFlapjackTemplate);
}

std::string BuildExportQtlResultsScript(const CExportQTLResultsNode& node, const std::string& trait,
                                        const std::string& traitFolder, const std::string& savedModel)
{
    const std::string tempGeno = MakeScriptPath(traitFolder, "genotemp.txt", "");
    const std::string tempMap = MakeScriptPath(traitFolder, "maptemp.txt", "");
    const std::string project = MakeScriptPath(traitFolder, trait + ".flapjack", "");
    const std::string exePath = FlapjackExecutableFolder(node);
    const std::string& qtlFile = node.GetQTLFile();
    const bool hasQtlFile = !qtlFile.empty();
    // The option asks for opening and the node must also permit it; without both, the script stops
    // after deleting its temporary files.
    const bool open = node.GetExportOptions().openInFlapjack && node.IsOpenAllowed();

    std::string defines;
    defines += MakeDefine("Tempgeno", EngineStringText(tempGeno));
    defines += MakeDefine("Tempmap", EngineStringText(tempMap));
    defines += MakeDefine("QTLfile", EngineStringText(qtlFile));
    defines += MakeDefineChoice("HasQTLFile", hasQtlFile, "1", "");
    // Other population types leave <Ngenerations> without a define.
    if (node.GetPopulationType() == CQTLPopulation::eRIL)
        defines += MakeDefineFormat("Ngenerations", "%ld", long(node.GetGenerations()));
    defines += MakeDefine("PopulationType", PopulationTypeKeyword(node.GetPopulationType()));
    // This must follow the same precedence as BuildQFlapjackStatement. If it were set while a QTL
    // file exists, the branch meant for the saved model would hold a statement without it.
    defines += MakeDefineChoice("UseQsave", !savedModel.empty() && !hasQtlFile, "1", "");
    defines += MakeDefine("Qsave", savedModel);
    defines += MakeDefineChoice("OpenInFlapjack", open, "1", "");
    defines += MakeDefine("Filename", EngineStringText(project));
    defines += MakeDefine("ExePath", EngineStringText(exePath));
    // The paths matter only for the direct start of the viewer, so a project that is not opened is
    // never refused. SHELLEXECUTE is still tried first; the refusal replaces just the fallback.
    if (open && !(IsSafeInCommand(exePath) && IsSafeInCommand(project)))
    {
        defines += MakeDefineFlag("RefuseCommand", true);
        // The message goes into a single-quoted engine string without escaping, so its text must
        // not contain a single quote.
        defines += MakeDefine("RefusalMessage", kFlapjackCommandRefused);
    }

    // This variant names the node's QTL file if there is one and otherwise no QTL source. It
    // serves three places: a saved model whose neff is below 1, a QTL file that is found, and
    // neither source.
    const std::string plain =
        BuildQFlapjackStatement(node, traitFolder, false, std::string(), project, false);
    const std::string withoutQtlFile =
        BuildQFlapjackStatement(node, traitFolder, false, std::string(), project, true);
    const std::string saved = BuildQFlapjackStatement(node, traitFolder, true, savedModel, project, false);

    // The pieces open and close IF and #if blocks across their borders, so their order is fixed.
    // With UseQsave the result is IF, plain, ELSE, saved, ENDIF; with a QTL file it is IF found,
    // plain, ELSE, without the file, ENDIF; otherwise the plain statement stands alone.
    std::string text(kExportQtlResultsOpening);
    text += InsertedScript(plain, "  ");
    text += kExportQtlResultsSavedModel;
    text += InsertedScript(saved, "  ");
    text += kExportQtlResultsQtlFileOpening;
    text += InsertedScript(plain, "  ");
    text += kExportQtlResultsWithoutQtlFile;
    text += InsertedScript(withoutQtlFile, "  ");
    text += kExportQtlResultsPlainOpening;
    text += InsertedScript(plain);
    text += kExportQtlResultsClosing;
    return ProcessNodeTemplate(__func__, defines, text);
}

std::string BuildExportForQtlScript(const CExportForQTLAnalysisNode& node, const std::string& trait,
                                    int index)
{
    const CGenotypes& genotypes = node.GetGenotypes();
    std::string defines;
    defines += MakeDefine("trait", EngineStringText(trait));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("EnvName", EngineStringText(node.GetEnvironmentName()));
    defines += MakeDefine("genotypes", genotypes.GetName());
    defines += MakeDefine("filename", EngineStringText(node.GetOutputCsvPath()));
    // A tester selects the prediction by lines and testers; without one, means are formed per
    // genotype and the Lines and Tester values are not read.
    defines += MakeDefineChoice("LxT", !genotypes.GetTester().empty(), "1", "");
    defines += MakeDefine("Lines", genotypes.GetLine());
    defines += MakeDefine("Tester", genotypes.GetTester());
    return ProcessNodeTemplate(__func__, defines, kExportForQtlTemplate);
}

// The trait name is not needed, because the index alone picks the results file: index 2 reads
// ST_model_results2.RData.
std::string BuildExportForQtlRScript(const CExportForQTLAnalysisNode& node, const std::string&, int index,
                                     const std::string& workingFolder)
{
    std::string defines;
    // R treats a backslash in a string as an escape, so an unescaped C:\new would be read with a
    // line break in it.
    defines += MakeDefine("WorkingFolder", EscapeForR(workingFolder));
    defines += MakeDefineInt("index", index);
    defines += MakeDefine("filename", EscapeForR(node.GetOutputCsvPath()));
    return ProcessNodeTemplate(__func__, defines, kExportForQtlRTemplate);
}
