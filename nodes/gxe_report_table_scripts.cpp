/*
 * Fills three engine templates, for the summary statistics, the best genotypes and the chosen
 * covariance models, and returns the statements as text. Each builder checks its structure names,
 * writes one define per placeholder and lets ProcessNodeTemplate combine them with the template.
 * CGxEReportTableBuilders holds no state and only forwards the report's calls to these builders.
 * The statements themselves rely on the engine session: the trait names must already stand in
 * _txtraitname when they run.
 */
#include "nodes/gxe_report_table_scripts.h"

#include "engine/template_defines.h"
#include "nodes/script_builder.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

// The summary holds one variate of statistics per environment, and the matrix turns this round
// into one variate per statistic. With 3 environments and 5 statistics, a 3 by 5 matrix gives five
// variates of 3 values. The headings come from the first trait, so all traits need the same
// statistics in the same order. Without a 'Mean' label _upos is missing and the rows keep their
// order; otherwise the labels are sorted along with the values. The DELETE in each pass lets the
// sizes differ between traits.
constexpr std::string_view kSummaryStatisticsTableTemplate =
    R"(CAPTION TEXT='Summary statistics'; STYLE=major
GETATTRIBUTE [ATTRIBUTES=unitlabels] STRUCTURE=<Summary>[1][]; SAVE=_psum
FOR [NTIMES=<NumActiveTraits>; INDEX=i]
  TXCONSTRUCT [TEXT=_traittitle] STRUCTURE='Trait: ',_txtraitname$[i]
  CAPTION TEXT=_traittitle; STYLE=minor
  DELETE [REDEFINE=yes; REMOVE=yes] _vsummary,_matrix
  CALCULATE _nvsum=NVALUES(<Summary>[i][1])
  VARIATE [NVALUES=<EnvironmentLabels>[i]] IDENTIFIER=_vsummary[1..._nvsum]
  MATRIX [ROWS=NVALUES(<EnvironmentLabels>[i]); COLUMNS=_nvsum] IDENTIFIER=_matrix; VALUES=!(#<Summary>[i][])
  CALCULATE _vsummary[1...#_nvsum]=_matrix$[*;1...#_nvsum]
  CALCULATE _upos=WHERE(GETPOS(_psum['unitlabels'];'Mean'))
  IF _upos.NE.C('*')
    SORT [INDEX=_vsummary[#_upos$[1]]; DIRECTION=descending] OLDVECTOR=_vsummary[],<EnvironmentLabels>[i]; NEWVECTOR=_vsummary[],_newEnvLab
    VARIATE [NVALUES=_newEnvLab; MODIFY=yes] IDENTIFIER=_vsummary[1..._nvsum]
  ENDIF
  PRINT [RLPRINT=labels; SQUASH=yes] STRUCTURE=_vsummary[]; JUSTIFICATION=left; HEADING=#_psum['unitlabels']
ENDFOR
)";

// The caption is tested by a flag: a caption with quotes cannot stand in a quoted condition.
constexpr std::string_view kBestGenotypesTableTemplate =
    R"(#if <MajorCaption>
CAPTION TEXT='<Caption>'; STYLE=major
#endif
CAPTION TEXT='Genotypes with smaller values are more stable'; STYLE=plaintext
#if <NumberTraits> > 1
FACTOR [LABELS=_txtraitname; LEVELS=<NumberTraits>] _fbesttrait
GETATTRIBUTE [ATTRIBUTES=classification] STRUCTURE=<Table>[1]; SAVE=_pbestclass
TABLE [CLASSIFICATION=_fbesttrait,#_pbestclass['classification']] _tbestall
EQUATE OLDSTRUCTURE=<Table>[1...<NumberTraits>]; NEWSTRUCTURE=_tbestall
TABSORT [DIRECTION=<SortDirection>; INDEX=<Table>[<Index>]; NBEST=<NumBest>; EXCLUDE=_fbesttrait] OLDTABLE=_tbestall; NEWTABLE=_tbestsorted
PRINT [RLWIDTH=20] STRUCTURE=_tbestsorted; FIELDWIDTH=12; DECIMALS=4; FACHEADING='Genotype','Trait'
DELETE [REDEFINE=yes; REMOVE=yes] _fbesttrait,_pbestclass,_tbestall,_tbestsorted
#else
TABSORT [DIRECTION=<SortDirection>; NBEST=<NumBest>] OLDTABLE=<Table>[1]; NEWTABLE=_tbestsorted
PRINT [RLWIDTH=20] STRUCTURE=_tbestsorted; FIELDWIDTH=12; DECIMALS=4; FACHEADING='Genotype'
DELETE [REDEFINE=yes; REMOVE=yes] _tbestsorted
#endif
)";

// The copy _tmod2 must be made before the first TXREPLACE, while the text still holds the codes.
// The repeat counts 8 and 6 must equal the number of old and new names in their lists. DISTINCT
// restricts a match to a separate word, so that CS is not replaced inside HCS, nor FA inside FA2.
// FA2 becomes 'Factor analytic order 2' in _tmodel and 'Factor analytic (covariance)' in _tmod2.
constexpr std::string_view kBestVcovModelTemplate =
    R"(CAPTION TEXT='Best variance-covariance model'; STYLE=major
TXCONSTRUCT [TEXT=_tmodel; METHOD=append] STRUCTURE=<SelModel>[1...<NumberTraits>]
DUPLICATE OLDSTRUCTURE=_tmodel; NEWSTRUCTURE=_tmod2
TXREPLACE [NTIMES=-1; DISTINCT=left,right] OLDTEXT=8(_tmodel); OLDSUBTEXT='IDENTITY','DIAGONAL','CS','HCS','OUTSIDE','FA','FA2','UNSTRUCTURED'; NEWSUBTEXT='Identity','Diagonal','Compound symmetry','Uniform covariances with unequal variances','Uniform correlations with unequal variances','Factor analytic order 1','Factor analytic order 2','Unstructured'
TXREPLACE [NTIMES=-1; DISTINCT=left,right] OLDTEXT=6(_tmod2); OLDSUBTEXT='DIAGONAL','HCS','OUTSIDE','FA','FA2','UNSTRUCTURED'; NEWSUBTEXT='Diagonal','Diagonal','Uniform','Factor analytic (covariance)','Factor analytic (covariance)','Unstructured'
PRINT STRUCTURE=_txtraitname,_tmodel; JUSTIFICATION=left; HEADING='Trait','Variance-covariance model'
)";

} // namespace

std::string BuildSummaryStatisticsTableScript(const std::string& summaryName, int traitCount,
                                              const std::string& environmentLabelName)
{
    // An empty name would leave bare subscripts such as [1][] in the statements, so it is refused
    // before any text is made.
    RequireInputs({Value("summary statistics structure", summaryName),
                   Value("environment labels structure", environmentLabelName)});
    std::string defines;
    // Names of structures go in unescaped because they stand as identifiers and not inside quotes.
    defines += MakeDefine("Summary", summaryName);
    // Sets the number of passes of the FOR loop, so the summary and the label pointer need an
    // element for each trait from 1 to traitCount.
    defines += MakeDefineInt("NumActiveTraits", traitCount);
    defines += MakeDefine("EnvironmentLabels", environmentLabelName);
    return ProcessNodeTemplate("BuildSummaryStatisticsTableScript", defines, kSummaryStatisticsTableTemplate);
}

// With several traits, EQUATE fills the combined table from the single tables in turn, which is
// why the trait factor comes first in its classification.
std::string BuildBestGenotypesTableScript(const std::string& caption, const std::string& tableName, int index,
                                          int traitCount, bool ascending, int numberBest)
{
    RequireInputs({Value("table structure", tableName)});
    std::string defines;
    // Without a caption only the major heading is dropped; the note on smaller values is still
    // printed.
    defines += MakeDefineFlag("MajorCaption", !caption.empty());
    defines += MakeDefine("Caption", EngineStringText(caption));
    defines += MakeDefineInt("NumberTraits", traitCount);
    // Smaller coefficients mean more stable genotypes, so ascending puts the most stable first.
    defines += MakeDefineChoice("SortDirection", ascending, "ascending", "descending");
    defines += MakeDefine("Table", tableName);
    // Counts from 1 and must not exceed traitCount. It is read only in the branch for several
    // traits; with one trait, table 1 is sorted whatever the index.
    defines += MakeDefineInt("Index", index);
    defines += MakeDefineInt("NumBest", numberBest);
    return ProcessNodeTemplate("BuildBestGenotypesTableScript", defines, kBestGenotypesTableTemplate);
}

// The count closes the range of structures that are appended: _selmodel with 3 traits gives
// _selmodel[1...3]. The models are printed beside _txtraitname, so they must follow the same trait
// order.
std::string BuildBestVcovModelScript(const std::string& selectedModelName, int traitCount)
{
    RequireInputs({Value("selected model structure", selectedModelName)});
    std::string defines;
    defines += MakeDefine("SelModel", selectedModelName);
    defines += MakeDefineInt("NumberTraits", traitCount);
    return ProcessNodeTemplate("BuildBestVcovModelScript", defines, kBestVcovModelTemplate);
}

std::string CGxEReportTableBuilders::BuildBestModelScript(const std::string& selectedModelName,
                                                          int traitCount)
{
    return BuildBestVcovModelScript(selectedModelName, traitCount);
}

// The trait position becomes the index of the table that decides the order, so it keeps its count
// from 1.
std::string CGxEReportTableBuilders::BuildStabilityTableScript(const std::string& caption,
                                                               const std::string& tableName,
                                                               int traitPosition, int traitCount,
                                                               bool ascending, int numberBest)
{
    return BuildBestGenotypesTableScript(caption, tableName, traitPosition, traitCount, ascending,
                                         numberBest);
}

std::string CGxEReportTableBuilders::BuildSummaryStatisticsScript(const std::string& summaryName,
                                                                  int traitCount,
                                                                  const std::string& environmentLabelName)
{
    return BuildSummaryStatisticsTableScript(summaryName, traitCount, environmentLabelName);
}
