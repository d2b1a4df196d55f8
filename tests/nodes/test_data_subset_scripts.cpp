// The data subset scripts and the data preparation scripts: numeric and text environment names,
// trial conditions, names with quotes, the refusals in their order, the mega-environment subset
// and the completion to a full grid with and without a named factor, and the line-by-tester
// prediction procedure. Expectations are worked out by hand; every script is in the formatter's
// normal form.

#include "core/exceptions.h"
#include "corpus_support.h"
#include "engine/script_formatter.h"
#include "nodes/data_preparation_scripts.h"
#include "nodes/data_subset_scripts.h"
#include "nodes/line_tester_prediction_procedure.h"
#include "nodes/script_builder.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{

const std::vector<std::string> kStructures = {"Geno", "Env", "Yield"};

std::string NumericSubset(const std::string& environment)
{
    return "SCALAR IDENTIFIER=bHasLabels; VALUE=1\n"
           "GETATTRIBUTE [ATTRIBUTE=stype] Env; SAVE=_envtype\n"
           "IF _envtype['stype'].eqs.'variate'\n"
           "  CALCULATE bHasLabels=0\n"
           "ELSE\n"
           "  GETATTRIBUTE [ATTRIBUTE=labels] Env; SAVE=_envlabels\n"
           "  IF NVALUES(_envlabels['labels']).EQ.C('*')\n"
           "    CALCULATE bHasLabels=0\n"
           "  ENDIF\n"
           "ENDIF\n"
           "IF bHasLabels.EQ.1\n"
           "  SUBSET [CONDITION=(Env.IN.'" +
           environment +
           "'); SETLEVELS=yes] OLDVECTOR=Geno,Env,Yield\n"
           "ELSE\n"
           "  SUBSET [CONDITION=(Env.IN." +
           environment +
           "); SETLEVELS=yes] OLDVECTOR=Geno,Env,Yield\n"
           "ENDIF\n";
}

std::string TextSubset(const std::string& condition)
{
    return "SUBSET [CONDITION=" + condition + "; SETLEVELS=yes] OLDVECTOR=Geno,Env,Yield\n";
}

using Case = BuilderScriptCase;

const std::string kGenotypeLabels = "GETATTRIBUTE [ATTRIBUTES=levels,labels] STRUCTURE=Geno; SAVE=_labs\n"
                                    "IF NVALUES(_labs['labels']).EQ.C('*')\n"
                                    "  TXCONSTRUCT [TEXT=_txlabs] STRUCTURE=_labs['levels']\n"
                                    "  FACTOR [LABELS=_txlabs; MODIFY=yes] IDENTIFIER=Geno\n"
                                    "ENDIF\n"
                                    "CALCULATE _genoorder=NEWLEVELS(Geno)\n"
                                    "VARIATE [NVALUES=NLEVELS(Geno)] IDENTIFIER=_entrylevels\n"
                                    "FOR [NTIMES=MAX(_genoorder); INDEX=i]\n"
                                    "  RESTRICT VECTOR=Entry; CONDITION=_genoorder.eq.i\n"
                                    "  DELETE [REDEFINE=yes] _unique\n"
                                    "  CALCULATE _unique=UNIQUE(Entry)\n"
                                    "  CALCULATE _entrylevels$[i]=_unique$[1]\n"
                                    "  RESTRICT VECTOR=Entry\n"
                                    "ENDFOR\n"
                                    "FACTOR [LEVELS=_entrylevels; MODIFY=yes] IDENTIFIER=Geno\n";

CGenotypes Genotypes()
{
    CGenotypes genotypes;
    genotypes.SetName("Geno");
    return genotypes;
}

CGenotypes LineTesterGenotypes()
{
    CGenotypes genotypes;
    genotypes.SetName("LxTCombinations");
    genotypes.SetLine("Line");
    genotypes.SetTester("Tester");
    return genotypes;
}

const std::string kEnvironmentNames =
    "GETATTRIBUTE [ATTRIBUTE=stype] Env; SAVE=_atenv\n"
    "IF _atenv['stype'].eqs.'factor'\n"
    "  DUMMY IDENTIFIER=_f_environments; VALUE=Env\n"
    "ELSE\n"
    "  GROUPS VECTOR=Env; FACTOR=_f_environments\n"
    "ENDIF\n"
    "GETATTRIBUTE [ATTRIBUTES=labels,levels] STRUCTURE=_f_environments; SAVE=env_names\n"
    "IF NVAL(env_names['labels']).ne.C('*')\n"
    "  TXCONSTRUCT [TEXT=tenvnames] STRUCTURE=env_names['labels']\n"
    "ELSE\n"
    "  TXCONSTRUCT [TEXT=tenvnames] STRUCTURE=env_names['levels']\n"
    "ENDIF\n"
    "EXPORT [PRINT=*; OUTFILE='/p/O''Hara/tenvnames.csv'; METHOD=overwrite; PLAINNAMES=yes; NONAMES=yes; "
    "CSVOPTIONS=pack,noquotes] DATA=tenvnames\n"
    "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxel id=1'\n"
    "%SEND _result_\n";

const std::string kCompletedGrid = "IF NLEVELS(Geno)*NLEVELS(Env).NE.NVALUES(Geno)\n"
                                   "  FREGULAR [ROWS=Geno; COLUMNS=Env; NEWROWS=Geno; NEWCOLUMNS=Env] "
                                   "OLDVECTOR=Yield,Height\n"
                                   "ENDIF\n";

std::string CompletedGridWithMegaEnvironment(const std::string& mega)
{
    return "IF NLEVELS(Geno)*NLEVELS(Env).NE.NVALUES(Geno)\n"
           "  FREGULAR [ROWS=Geno; COLUMNS=Env; NEWROWS=Geno; NEWCOLUMNS=Env] OLDVECTOR=Yield,Height," +
           mega +
           "\n"
           "  TABULATE [PRINT=*; CLASSIFICATION=" +
           mega +
           ",Env; COUNTS=_expandtable]\n"
           "  VTABLE TABLE=_expandtable; VARIATE=_vexpandlist; CLASSIFICATION=_pclassexpand\n"
           "  SUBSET [CONDITION=_vexpandlist.gt.0] OLDVECTOR=_vexpandlist,_pclassexpand[]\n"
           "  CALCULATE wheremv=WHERE(" +
           mega +
           ".EQ.C('*'))\n"
           "  FOR [NTIMES=NVALUES(wheremv); INDEX=i]\n"
           "    CALCULATE poswhere=WHERE(_pclassexpand[2].IN.Env$[#wheremv$[i]])\n"
           "    CALCULATE " +
           mega +
           "$[#wheremv$[i]]=_pclassexpand[1]$[poswhere]\n"
           "  ENDFOR\n"
           "  DELETE [REDEFINE=yes] wheremv,_expandtable\n"
           "ENDIF\n";
}

const std::string kMissingValueEstimation =
    "SCALAR IDENTIFIER=_estimated; VALUE=0\n"
    "IF NMV(_subYield).GT.0\n"
    "  CALCULATE _ngeno=NLEVELS(Geno)\n"
    "  CALCULATE _nenv=NLEVELS(Env)\n"
    "  CALCULATE _nunits=NVALUES(_subYield)\n"
    "  CALCULATE _unitindex=!(1...#_nunits)\n"
    "  DELETE [REDEFINE=yes] _yp,_ip,_newYield,_newindex\n"
    "  UNSTACK [DATASET=Env; IDSTACKED=Geno] V=_subYield,_unitindex; UNSTACKEDVECTORS=_yp,_ip\n"
    "  VARIATE [NVALUES=_nenv] IDENTIFIER=_nmvenv\n"
    "  FOR [NTIMES=_nenv; INDEX=i]\n"
    "    CALCULATE _nmvenv$[i]=NMV(_yp[i])\n"
    "  ENDFOR\n"
    "  CALCULATE envsuffix=!(1...#_nenv)\n"
    "  SUBSET [CONDITION=_nmvenv.LT._ngeno] OLDVECTOR=envsuffix,_nmvenv\n"
    "  IF SUM(_nmvenv.GT.0).GT.0\n"
    "    MULTMISSING DATA=!P(_yp[#envsuffix])\n"
    "    STACK V=_newYield,_newindex; V1=_yp[#envsuffix],_ip[#envsuffix]\n"
    "    SORT [INDEX=_newindex] _newYield\n"
    "    DUMMY IDENTIFIER=_nodeYield; VALUE=_newYield\n"
    "    CAPTION 'The data contain missing observations. The missing values will be estimated.'; "
    "STYLE=minor\n"
    "    CALCULATE _estimated=1\n"
    "  ENDIF\n"
    "ENDIF\n"
    "IF _estimated.EQ.0\n"
    "  DUMMY IDENTIFIER=_nodeYield; VALUE=_subYield\n"
    "ENDIF\n";

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"numeric environment",
         [] { return BuildSubsetScript(kStructures, "Env", "Trial", "12", "T1"); },
         NumericSubset("12"),
         {"HasTrial"}},
        {"exponent environment",
         [] { return BuildSubsetScript(kStructures, "Env", "", "1e3", ""); },
         NumericSubset("1e3"),
         {"HasTrial"}},
        {"name run into a number",
         [] { return BuildSubsetScript(kStructures, "Env", "", "12a", ""); },
         TextSubset("(Env.IN.'12a')"),
         {"EnvIsNumber", "HasTrial"}},
        {"exponent run into letters",
         [] { return BuildSubsetScript(kStructures, "Env", "", "1e3x", ""); },
         TextSubset("(Env.IN.'1e3x')"),
         {"EnvIsNumber", "HasTrial"}},
        {"QTL environment",
         [] { return BuildSubsetScript(kStructures, "Env", "", "Single environment", ""); },
         TextSubset("(Env.IN.'Single environment')"),
         {"EnvIsNumber", "HasTrial"}},
        {"trial factor without a trial name",
         [] { return BuildSubsetScript(kStructures, "Env", "Trial", "North", ""); },
         TextSubset("(Env.IN.'North')"),
         {"EnvIsNumber", "HasTrial"}},
        {"trial name without a trial factor",
         [] { return BuildSubsetScript(kStructures, "Env", "", "North", "T1"); },
         TextSubset("(Env.IN.'North')"),
         {"EnvIsNumber", "HasTrial"}},
        {"environment and trial",
         [] { return BuildSubsetScript(kStructures, "Env", "Trial", "North", "T1"); },
         TextSubset("(Env.IN.'North').AND.(Trial.IN.'T1')"),
         {"EnvIsNumber"}},
        {"numeric trial",
         [] { return BuildSubsetScript(kStructures, "Env", "Trial", "North", "2016"); },
         TextSubset("(Env.IN.'North').AND.(Trial.IN.2016)"),
         {"EnvIsNumber"}},
        {"names with quotes",
         [] { return BuildSubsetScript(kStructures, "Env", "Trial", "O'Hara", "it's"); },
         TextSubset("(Env.IN.'O''Hara').AND.(Trial.IN.'it''s')"),
         {"EnvIsNumber"}},
        {"mega-environment generated",
         [] { return BuildMegaEnvironmentSubsetScript("Yield,Height", "Geno", "Env", "@Generate"); },
         "IF NMV(Geno).GT.0.OR.NMV(Env).GT.0\n"
         "  SUBSET [CONDITION=Geno.NE.C('*').AND.Env.NE.C('*'); SETLEVELS=yes] "
         "OLDVECTOR=Geno,Env,Yield,Height\n"
         "ENDIF\n",
         {}},
        {"no mega-environment",
         [] { return BuildMegaEnvironmentSubsetScript("Yield", "Geno", "Env", ""); },
         "IF NMV(Geno).GT.0.OR.NMV(Env).GT.0\n"
         "  SUBSET [CONDITION=Geno.NE.C('*').AND.Env.NE.C('*'); SETLEVELS=yes] OLDVECTOR=Geno,Env,Yield\n"
         "ENDIF\n",
         {}},
        {"named mega-environment",
         [] { return BuildMegaEnvironmentSubsetScript("Yield,Height", "Geno", "Env", "@Generated"); },
         "IF NMV(Geno).GT.0.OR.NMV(Env).GT.0\n"
         "  SUBSET [CONDITION=Geno.NE.C('*').AND.Env.NE.C('*'); SETLEVELS=yes] "
         "OLDVECTOR=Geno,Env,Yield,Height,@Generated\n"
         "ENDIF\n",
         {}},
        {"genotype labels", [] { return BuildGenotypeLabelsScript("Geno", "Entry"); }, kGenotypeLabels, {}},
        {"plot numbers per environment",
         [] { return BuildEnvironmentCountsScript(Genotypes(), CEnvironment("Env", "", true)); },
         "DELETE [REDEFINE=yes] PlotNumber,vNcounts\n"
         "DELETE [REDEFINE=yes] fEnvType,_tNcounts\n"
         "GETATTRIBUTE [ATTRIBUTE=stype] Env; SAVE=_atenvtype\n"
         "IF _atenvtype['stype'].eqs.'factor'\n"
         "  DUPLICATE Env; NEWSTRUCTURE=fEnvType\n"
         "ELSE\n"
         "  GROUPS VECTOR=Env; FACTOR=fEnvType\n"
         "ENDIF\n"
         "TABULATE [PRINT=*; CLASSIFICATION=fEnvType; COUNTS=_tNcounts]\n"
         "VTABLE TABLE=_tNcounts; VARIATE=vNcounts\n"
         "FOR [NTIMES=NVALUES(vNcounts); INDEX=i]\n"
         "  CALCULATE _nplots=vNcounts$[i]\n"
         "  CALCULATE _plotseq=!(1...#_nplots)\n"
         "  IF i.EQ.1\n"
         "    APPEND [NEWVECTOR=PlotNumber] OLDVECTOR=_plotseq\n"
         "  ELSE\n"
         "    APPEND [NEWVECTOR=PlotNumber] OLDVECTOR=PlotNumber,_plotseq\n"
         "  ENDIF\n"
         "ENDFOR\n"
         "GROUPS [REDEFINE=yes] PlotNumber\n",
         {}},
        {"plot numbers without environments",
         [] { return BuildEnvironmentCountsScript(Genotypes(), CEnvironment("", "", true)); },
         "DELETE [REDEFINE=yes] PlotNumber,vNcounts\n"
         "CALCULATE vNcounts=NVALUES(Geno)\n"
         "FACTOR [LEVELS=!(1...#vNcounts)] IDENTIFIER=PlotNumber; VALUES=!(1...#vNcounts)\n",
         {}},
        {"line by tester genotypes",
         [] { return BuildLineTesterFactorScript(LineTesterGenotypes()); },
         "FACCOMBINATIONS [SEPARATOR='x'] !p(Line,Tester); FACTOR=LxTCombinations\n",
         {}},
        {"environment names",
         [] { return BuildEnvironmentNamesScript("'/p/O''Hara/tenvnames.csv'", "Env"); },
         kEnvironmentNames,
         {}},
        {"full grid, generated mega-environments",
         [] { return BuildMegaEnvironmentScript("Yield,Height", "Geno", "Env", "@Generate"); },
         kCompletedGrid,
         {"MegaName"}},
        {"full grid, no mega-environments",
         [] { return BuildMegaEnvironmentScript("Yield,Height", "Geno", "Env", ""); },
         kCompletedGrid,
         {"MegaName"}},
        {"full grid, mega-environment factor",
         [] { return BuildMegaEnvironmentScript("Yield,Height", "Geno", "Env", "Mega"); },
         CompletedGridWithMegaEnvironment("Mega"),
         {}},
        {"full grid, factor named like the generated choice",
         [] { return BuildMegaEnvironmentScript("Yield,Height", "Geno", "Env", "@Generated"); },
         CompletedGridWithMegaEnvironment("@Generated"),
         {}},
        {"missing value estimation",
         [] { return BuildMissingValueEstimationScript("Yield", "Geno", "Env"); },
         kMissingValueEstimation,
         {}},
    };
    return cases;
}

TEST(DataSubsetScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(Cases());
}

TEST(DataSubsetScripts, TheFormatterCorpusHoldsTheScripts)
{
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const Case& c : Cases())
        scripts.emplace_back(c.label, c.build());
    ExpectInFormatterCorpus("data_subset_and_preparation.script", scripts);
}

TEST(DataSubsetScripts, RefusalsInTheirOrder)
{
    const std::vector<std::tuple<const char*, std::function<std::string()>, std::string>> refusals = {
        {"no environment factor", [] { return BuildSubsetScript(kStructures, "", "", "North", ""); },
         "Invalid data: the setting \"Environment factor\" is empty."},
        {"no environment name before no structures", [] { return BuildSubsetScript({}, "Env", "", "", ""); },
         "Invalid data: the environment name is empty."},
        {"no structures", [] { return BuildSubsetScript({}, "Env", "", "North", ""); },
         "No data selected to subset"},
        {"only empty structure names", [] { return BuildSubsetScript({""}, "Env", "", "North", ""); },
         "No data selected to subset"},
        {"mega: no traits", [] { return BuildMegaEnvironmentSubsetScript("", "Geno", "Env", ""); },
         "Invalid data: the setting \"Trait means\" is empty."},
        {"mega: no genotypes", [] { return BuildMegaEnvironmentSubsetScript("Yield", "", "Env", ""); },
         "Invalid data: the setting \"Genotype factor\" is empty."},
        {"mega: no environments", [] { return BuildMegaEnvironmentSubsetScript("Yield", "Geno", "", "M"); },
         "Invalid data: the setting \"Environment factor\" is empty."},
        {"labels: no genotypes", [] { return BuildGenotypeLabelsScript("", "Entry"); },
         "Invalid data: the setting \"Lines\" is empty."},
        {"labels: no entry", [] { return BuildGenotypeLabelsScript("Geno", ""); },
         "Invalid data: the entry column is empty."},
        {"names: no path", [] { return BuildEnvironmentNamesScript("", "Env"); },
         "Invalid data: the environment names file is empty."},
        {"names: no environments", [] { return BuildEnvironmentNamesScript("'/p/e.csv'", ""); },
         "Invalid data: the setting \"Environment factor\" is empty."},
        {"grid: no traits", [] { return BuildMegaEnvironmentScript("", "Geno", "Env", "M"); },
         "Invalid data: the setting \"Trait means\" is empty."},
        {"grid: no genotypes", [] { return BuildMegaEnvironmentScript("Yield", "", "Env", "M"); },
         "Invalid data: the setting \"Genotype factor\" is empty."},
        {"grid: no environments", [] { return BuildMegaEnvironmentScript("Yield", "Geno", "", "M"); },
         "Invalid data: the setting \"Environment factor\" is empty."},
        {"estimation: no trait", [] { return BuildMissingValueEstimationScript("", "Geno", "Env"); },
         "Invalid data: the trait name is empty."},
        {"estimation: no genotypes", [] { return BuildMissingValueEstimationScript("Yield", "", "Env"); },
         "Invalid data: the setting \"Genotype factor\" is empty."},
        {"estimation: no environments", [] { return BuildMissingValueEstimationScript("Yield", "Geno", ""); },
         "Invalid data: the setting \"Environment factor\" is empty."},
    };
    for (const auto& [label, build, text] : refusals)
    {
        try
        {
            build();
            ADD_FAILURE() << label << " was built";
        }
        catch (const CQXException& error)
        {
            EXPECT_EQ(std::string(error.what()), text) << label;
        }
    }
}

TEST(LineTesterPrediction, TheProcedureIsDeclaredAsCalledAndInNormalForm)
{
    const std::string procedure = QxLtPredictProcedure();
    EXPECT_TRUE(procedure.starts_with(
        "PROCEDURE [RESTORE=case; WORDLENGTH=long] 'QXLTPREDICT'\n"
        "OPTION NAME='LABEL','SAVE'; MODE=t,p; SET=no; LIST=no; TYPE='text','vsave'; DECLARED=yes; "
        "PRESENT=yes; "
        "VALUES=*; DEFAULT=*\n"
        "PARAMETER NAME='GENOTYPES','LINES','TESTERS','PREDICTIONS','SE','SED','UNITERROR','ENVIRONMENT',"
        "'OGENOTYPES'; MODE=p; SET=3(yes),6(no); "
        "TYPE=3(!t(factor)),2(!t(scalar,table,variate)),!t(symmetricmatrix),!t(variate),2(!t(factor))\n"))
        << procedure;
    EXPECT_TRUE(procedure.ends_with("\nENDPROCEDURE\n")) << procedure;
    EXPECT_NE(procedure.find("'No REML save structure available.'"), std::string::npos);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(FormatScript(procedure, kNodeScriptWidth, "    "), procedure);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Error while formatting"), std::string::npos) << printed;
    ExpectInFormatterCorpus("line_tester_prediction.script", {{"QXLTPREDICT", procedure}});
}

} // namespace
