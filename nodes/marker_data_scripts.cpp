/*
 * Builds the engine scripts that match marker data to phenotypic data and that write Flapjack
 * files. Each builder checks its required names, turns them into defines and fills its template
 * through ProcessNodeTemplate. The sort script is the only one put together from several pieces,
 * whose order matters because they pass the text gentext and the reduced structures on to each
 * other. Texts that land between quotes go through EngineStringText, while identifiers do not.
 */
#include "nodes/marker_data_scripts.h"

#include "engine/template_defines.h"
#include "nodes/script_values.h"

#include <string_view>

namespace
{

// The genotype texts of the phenotypic units: the factor's labels, or its levels when it has none.
constexpr std::string_view kGenotypeTextsPiece = R"(DELETE [REDEFINE=yes] _mkattributes,gentext
GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=<Genotypes>; SAVE=_mkattributes
IF NVALUES(_mkattributes['labels']).EQ.C('*')
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=<Genotypes>; DECIMALS=0
ELSE
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=<Genotypes>; USELABELS=yes
ENDIF
)";

// The units of genotypes that only one side holds are dropped on that side.
constexpr std::string_view kCommonGenotypesPiece = R"(DELETE [REDEFINE=yes] inTrait,inGenotypic
CALCULATE inTrait=gentext.IN.<IdmGenotypes>
CALCULATE inGenotypic=<IdmGenotypes>.IN.gentext
IF SUM(inTrait).LT.NVALUES(inTrait)
  SUBSET [CONDITION=inTrait; SETLEVELS=yes] OLDVECTOR=<Traits>,<Genotypes>
ENDIF
IF SUM(inGenotypic).LT.NVALUES(inGenotypic)
  SUBSET [CONDITION=inGenotypic; SETLEVELS=yes] OLDVECTOR=<IdmGenotypes>,<MarkerScores>[]
ENDIF
)";

// The marker genotypes and scores go into the order of the genotype texts.
constexpr std::string_view kMarkerOrderPiece = R"(DELETE [REDEFINE=yes] _iindex,_ngentext,_iorder1,_iorder2
CALCULATE _iindex=POSITION(gentext;<IdmGenotypes>)
CALCULATE _ngentext=NVALUES(gentext)
VARIATE [VALUES=1...#_ngentext] IDENTIFIER=_iorder1,_iorder2
SORT [INDEX=_iindex] OLDVECTOR=_iorder2
SORT [INDEX=_iorder2] OLDVECTOR=<IdmGenotypes>,<MarkerScores>[]
)";

// Joins the pieces in the order in which they depend on each other: sort the units, read their
// genotype texts, drop what is not common, read the texts again, then reorder the markers.
std::string MarkerScoresSortTemplate()
{
    std::string text = "SORT OLDVECTOR=<Genotypes>,<Traits>\n";
    text += kGenotypeTextsPiece;
    text += kCommonGenotypesPiece;
    // The texts are read a second time because SUBSET may have shortened the genotype factor. The
    // gentext of the first pass would still list dropped genotypes, which have no position among
    // the remaining marker genotypes.
    text += kGenotypeTextsPiece;
    // Takes one marker row for each unit. With gentext A,B,C and marker genotypes C,A,B, _iindex
    // is 2,3,1. Sorting 1,2,3 by it makes _iorder2 3,1,2, the target place of each marker row, and
    // sorting the rows by that gives A,B,C. The scores move in the same SORT, so they stay with
    // their genotypes.
    text += kMarkerOrderPiece;
    return text;
}

constexpr std::string_view kMarkerDataCheckTemplate = R"(SCALAR IDENTIFIER=_ch_
OPEN NAME='<Filename>'; CHANNEL=_ch_; FILETYPE=backingstore
CATALOGUE [PRINT=*; CHANNEL=_ch_] SUBFILE=SUBFILE; SAVESTRUCTURE=_txlist
CLOSE CHANNEL=_ch_; FILETYPE=backingstore
TXFIND TEXT=_txlist; SUBTEXT='m_scores'; LINE=line
TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxgd id=',line; DECIMALS=0
%SEND _result_
)";

// _ntraits counts all columns, including environment and genotype, so a file of 5 columns gives
// the traits data[3...5]. FDELETE comes last because the CSV is the only input of the statements
// above it.
constexpr std::string_view kFlapjackTraitFileTemplate =
    R"(IMPORT [PRINT=*] FILE='<CSVFilename>'; COLUMNS=!T(2('!')); ISAVE=data
CALCULATE _ntraits=NVALUES(data)
QFLAPJACK TRAITS=!p(data[3...#_ntraits]); GENOTYPES=data[2]; ENVIRONMENTS=data[1]; FJTRAITFILENAME='<FJTraitFilename>'
FDELETE '<CSVFilename>'
)";

// Whether an environment is named is decided by the builder (HasEnvName), not by comparing the
// name in the template's condition, where a quote in the name would end the condition's text.
constexpr std::string_view kFlapjackQtlAppendTemplate = R"(IF NVALUES(_qtl_selected_pos).NE.C('*')
#if <HasEnvName>
  TEXT [NVALUES=1] IDENTIFIER=<Qsave>[<Index>]['envnames']; VALUES=!T('<EnvName>')
#endif
  %FJQTLEXPORT [METHOD=append] FJQTLFILENAME='<Filename>'; QSAVE=<Qsave>[<Index>]
ENDIF
)";

constexpr std::string_view kFlapjackExportTemplate =
    "QFLAPJACK TRAITS=!p(<Traits>); GENOTYPES=<Genotypes>; ENVIRONMENTS=<Environments>; "
    "FJTRAITFILENAME='<Filename>'\n";

} // namespace

std::string BuildMarkerScoresSortScript(const std::string& markerScores, const std::string& genotypes,
                                        const std::string& idMarkerGenotypes,
                                        const std::vector<std::string>& traits)
{
    RequireInputs({Value("marker scores structure", markerScores), Value("genotype factor", genotypes),
                   Value("marker genotypes structure", idMarkerGenotypes)});
    RequireItems(traits, Value("list of traits"));
    // Each name is checked by itself, so an empty one among valid names raises the error before
    // the list is joined.
    for (const std::string& trait : traits)
        RequireInputs({Value("trait name", trait)});
    std::string defines;
    defines += MakeDefine("Traits", JoinNonEmpty(traits, ","));
    defines += MakeDefine("Genotypes", genotypes);
    defines += MakeDefine("MarkerScores", markerScores);
    defines += MakeDefine("IdmGenotypes", idMarkerGenotypes);
    return ProcessNodeTemplate("BuildMarkerScoresSortScript", defines, MarkerScoresSortTemplate());
}

std::string BuildMarkerDataCheckScript(const std::string& dataStoreFile)
{
    RequireInputs({Value("data store file", dataStoreFile)});
    return ProcessNodeTemplate("BuildMarkerDataCheckScript",
                               MakeDefine("Filename", EngineStringText(dataStoreFile)),
                               kMarkerDataCheckTemplate);
}

std::string BuildFlapjackTraitFileScript(const std::string& csvFile, const std::string& flapjackTraitFile)
{
    // The second argument makes a failed check report an invalid file name instead of the "Invalid
    // data" of the other builders.
    RequireInputs({Value("trait CSV file", csvFile), Value("Flapjack trait file", flapjackTraitFile)},
                  kInvalidFilename);
    std::string defines;
    defines += MakeDefine("CSVFilename", EngineStringText(csvFile));
    defines += MakeDefine("FJTraitFilename", EngineStringText(flapjackTraitFile));
    return ProcessNodeTemplate("BuildFlapjackTraitFileScript", defines, kFlapjackTraitFileTemplate);
}

// The script tests _qtl_selected_pos but does not set it, so it has to run while that structure
// still belongs to the analysis qtlSave[index].
std::string BuildFlapjackQtlAppendScript(const std::string& flapjackQtlFile, const std::string& qtlSave,
                                         int index, const std::string& environmentName)
{
    RequireInputs({Value("Flapjack QTL file", flapjackQtlFile), Value("QTL model structure", qtlSave)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(flapjackQtlFile));
    defines += MakeDefine("Qsave", qtlSave);
    // The index completes the name of the save structure: a qtlSave of qs with index 2 is written
    // as qs[2]. It is not checked.
    defines += MakeDefineFormat("Index", "%d", index);
    defines += MakeDefine("EnvName", EngineStringText(environmentName));
    // The flag looks at the name as given. Without it the template drops the TEXT statement, so
    // the empty EnvName define is not used.
    defines += MakeDefineFlag("HasEnvName", !environmentName.empty());
    return ProcessNodeTemplate("BuildFlapjackQtlAppendScript", defines, kFlapjackQtlAppendTemplate);
}

std::string BuildFlapjackExportScript(const std::string& flapjackTraitFile, const std::string& genotypes,
                                      const std::string& traits, const std::string& environments)
{
    // The environment factor is left out of the check because it is optional.
    RequireInputs({Value("Flapjack trait file", flapjackTraitFile), Value("genotype factor", genotypes),
                   Value("list of traits", traits)});
    std::string defines;
    defines += MakeDefine("Filename", EngineStringText(flapjackTraitFile));
    defines += MakeDefine("Genotypes", genotypes);
    defines += MakeDefine("Traits", traits);
    defines += MakeDefine("Environments", environments);
    return ProcessNodeTemplate("BuildFlapjackExportScript", defines, kFlapjackExportTemplate);
}
