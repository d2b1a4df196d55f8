// The marker data, Flapjack and marker import scripts: texts worked out by hand for the choices
// of file form, population, separators and names; every script in the formatter's normal form
// and in its corpus, with only its optional defines undefined; and the refusals of empty inputs.

#include "core/exceptions.h"
#include "core/traits.h"
#include "corpus_support.h"
#include "nodes/marker_data_scripts.h"
#include "nodes/marker_import_scripts.h"
#include "script_test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// These defines stay undefined when a file that is not a CSV comes without a map. An R/QTL CSV
// without a map lacks only MapFilename, as its linkage groups and positions are still named.
const std::set<std::string> kNoMapDefines = {"MapFilename", "LinkageGroups", "MarkerPositions"};

// The first set is taken by value, so a shared constant such as kNoMapDefines is not changed by
// the insert, and a name in both sets appears once.
std::set<std::string> Join(std::set<std::string> a, const std::set<std::string>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The QIMPORT statement with the options and parameters that are set.
std::string Qimport(const std::string& options, const std::string& files, const std::string& map,
                    const std::string& parents)
{
    // The options text starts with the population, as it follows POPULATIONTYPE= directly: "ril;
    // MKREMOVE=yes" gives "POPULATIONTYPE=ril; MKREMOVE=yes". File names must come with their
    // quotes already doubled, since nothing is escaped here. CHROMOSOMES and POSITIONS are left
    // out only when there is no map and the name holds no ".csv": "/d/pop.loc" without a map loses
    // them, "/d/cross.csv" without a map keeps them.
    return "QIMPORT [PRINT=catalogue,errorreport; POPULATIONTYPE=" + options + "] FILENAME='" + files + "'" +
           map + "; MKSCORES=m_scores" +
           (map.empty() && files.find(".csv") == std::string::npos
                ? std::string()
                : std::string("; CHROMOSOMES=m_linkage; POSITIONS=m_positions")) +
           "; MKNAMES=m_names; IDMGENOTYPES=m_id" + parents + "\n";
}

// Starts with its own separator so that it can be appended as it is; the AMP case passes an empty
// string instead.
const std::string kParents = "; PARENTS=m_parent; IDPARENTS=m_parentid";

// Keeps the order of the list, which the CSV export cases rely on for the order of their columns.
// The flag says whether the trait is active.
CTraits Traits(std::initializer_list<std::pair<const char*, bool>> names)
{
    CTraits traits;
    for (const auto& [name, active] : names)
        traits.Append(name, active);
    return traits;
}

// The builder's arguments are the marker file, the map, the file form (0 Flapjack, 1 R/QTL, 2
// MapQTL), the population, the missing value, the separator, the allele separator and the flag for
// removing markers. The populations covered are 1 f2, 2 dh1, 3 bc1, 4 ril, 5 cp and 6 amp; the
// unknown 9 becomes "*".
const std::vector<BuilderScriptCase>& ImportCases()
{
    // For Flapjack files an option is written only when it differs from the usual '-', tab or "/",
    // so the first row has none of the three. An empty allele separator is still a choice and
    // gives ASEPARATOR='', whereas a '\0' missing value writes no MISSING. R/QTL takes only the
    // missing value and MapQTL none of the characters, and for both the remove flag has no effect,
    // which is why RemoveMarkers stays undefined even when true is passed.
    static const std::vector<BuilderScriptCase> cases = {
        {"Flapjack files with the usual missing value and separators",
         [] { return BuildMarkerImportScript("/d/geno.txt", "/d/map.txt", 0, 4, '-', '\t', "/", true); },
         Qimport("ril; MKREMOVE=yes", "/d/geno.txt", "; MAPFILENAME='/d/map.txt'", kParents),
         {}},
        {"Flapjack files with their own characters, errors aborting",
         [] { return BuildMarkerImportScript("/d/geno.txt", "/d/map.txt", 0, 1, 'N', ';', "|", false); },
         Qimport("f2; MISSING='N'; SEPARATOR=';'; ASEPARATOR='|'", "/d/geno.txt",
                 "; MAPFILENAME='/d/map.txt'", kParents),
         {"RemoveMarkers"}},
        {"Flapjack files without an allele separator",
         [] { return BuildMarkerImportScript("/d/geno.txt", "/d/map.txt", 0, 2, '-', ' ', "", false); },
         Qimport("dh1; SEPARATOR=' '; ASEPARATOR=''", "/d/geno.txt", "; MAPFILENAME='/d/map.txt'", kParents),
         {"RemoveMarkers"}},
        {"quotes in the paths and the characters are doubled",
         [] {
             // A quote inside a literal is written twice, so a single quote character becomes
             // four: the outer two delimit the literal and the inner two stand for the character.
             return BuildMarkerImportScript("/d/O'Hara/geno.txt", "/d/O'Hara/map.txt", 0, 3, '\'', '\'', "'",
                                            true);
         },
         Qimport("bc1; MISSING=''''; SEPARATOR=''''; ASEPARATOR=''''; MKREMOVE=yes", "/d/O''Hara/geno.txt",
                 "; MAPFILENAME='/d/O''Hara/map.txt'", kParents),
         {}},
        {"an R/QTL file without a map keeps the linkage groups and positions",
         [] { return BuildMarkerImportScript("/d/cross.csv", "", 1, 1, '-', ',', "/", true); },
         Qimport("f2", "/d/cross.csv", "", kParents),
         {"MapFilename", "RemoveMarkers"}},
        {"an R/QTL file names its own missing value",
         [] { return BuildMarkerImportScript("/d/cross.csv", "", 1, 5, 'x', ',', "", false); },
         Qimport("cp; MISSING='x'", "/d/cross.csv", "", kParents),
         {"MapFilename", "RemoveMarkers"}},
        {"MapQTL files name no characters and remove nothing",
         [] { return BuildMarkerImportScript("/d/pop.loc", "/d/pop.map", 2, 3, 'N', ';', "|", true); },
         Qimport("bc1", "/d/pop.loc", "; MAPFILENAME='/d/pop.map'", kParents),
         {"RemoveMarkers"}},
        {"MapQTL files without a map",
         [] { return BuildMarkerImportScript("/d/pop.loc", "", 2, 2, '-', '\t', "/", false); },
         Qimport("dh1", "/d/pop.loc", "", kParents), Join(kNoMapDefines, {"RemoveMarkers"})},
        {"an AMP population has no parents",
         [] { return BuildMarkerImportScript("/d/geno.txt", "/d/map.txt", 0, 6, '-', '\t', "/", false); },
         Qimport("amp", "/d/geno.txt", "; MAPFILENAME='/d/map.txt'", ""),
         {"Parents", "IDParents", "RemoveMarkers"}},
        {"an unknown population is the missing keyword; no missing character names none",
         [] { return BuildMarkerImportScript("/d/geno.txt", "/d/map.txt", 0, 9, '\0', '\t', "/", false); },
         Qimport("*", "/d/geno.txt", "; MAPFILENAME='/d/map.txt'", kParents),
         {"RemoveMarkers"}},
    };
    return cases;
}

// The expected script drops the lines and marker genotypes without a partner, then puts the marker
// rows in the order of the sorted lines. The text gentext is built twice because the first SUBSET
// may shorten Line. With gentext A,B,C and m_id C,A,B, _iindex is 2,3,1; sorting _iorder2 by it
// gives 3,1,2, the place of each marker row among the lines, and sorting m_id by that gives A,B,C.
const std::string kSortScript = R"(SORT OLDVECTOR=Line,Yield
DELETE [REDEFINE=yes] _mkattributes,gentext
GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=Line; SAVE=_mkattributes
IF NVALUES(_mkattributes['labels']).EQ.C('*')
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=Line; DECIMALS=0
ELSE
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=Line; USELABELS=yes
ENDIF
DELETE [REDEFINE=yes] inTrait,inGenotypic
CALCULATE inTrait=gentext.IN.m_id
CALCULATE inGenotypic=m_id.IN.gentext
IF SUM(inTrait).LT.NVALUES(inTrait)
  SUBSET [CONDITION=inTrait; SETLEVELS=yes] OLDVECTOR=Yield,Line
ENDIF
IF SUM(inGenotypic).LT.NVALUES(inGenotypic)
  SUBSET [CONDITION=inGenotypic; SETLEVELS=yes] OLDVECTOR=m_id,m_scores[]
ENDIF
DELETE [REDEFINE=yes] _mkattributes,gentext
GETATTRIBUTE [ATTRIBUTES=labels] STRUCTURE=Line; SAVE=_mkattributes
IF NVALUES(_mkattributes['labels']).EQ.C('*')
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=Line; DECIMALS=0
ELSE
  TXCONSTRUCT [TEXT=gentext] STRUCTURE=Line; USELABELS=yes
ENDIF
DELETE [REDEFINE=yes] _iindex,_ngentext,_iorder1,_iorder2
CALCULATE _iindex=POSITION(gentext;m_id)
CALCULATE _ngentext=NVALUES(gentext)
VARIATE [VALUES=1...#_ngentext] IDENTIFIER=_iorder1,_iorder2
SORT [INDEX=_iindex] OLDVECTOR=_iorder2
SORT [INDEX=_iorder2] OLDVECTOR=m_id,m_scores[]
)";

// The search goes on behind the inserted text, which matters when the new text holds the old one.
// Replacing "Yield" with "Yield,Height" at position 20 continues at 32; continuing at 20 would
// find the same "Yield" again without end. The old text must not be empty, as an empty string is
// found at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const std::vector<BuilderScriptCase>& MarkerDataCases()
{
    // An empty environment name is allowed in both Flapjack exports and leaves its part out: the
    // QTL append loses its TEXT statement, and the trait export its ENVIRONMENTS parameter.
    static const std::vector<BuilderScriptCase> cases = {
        {"sorting the marker scores by one trait: no trailing comma",
         [] { return BuildMarkerScoresSortScript("m_scores", "Line", "m_id", {"Yield"}); },
         kSortScript,
         {}},
        {"sorting the marker scores by two traits",
         [] {
             // The script names the trait twice, once after Line in the first SORT and once before
             // Line in the SUBSET, so replacing the name yields "Line,Yield,Height" and
             // "Yield,Height,Line".
             return BuildMarkerScoresSortScript("m_scores", "Line", "m_id", {"Yield", "Height"});
         },
         Replace(kSortScript, "Yield", "Yield,Height"),
         {}},
        {"the marker data check of a data store in a folder with a quote",
         [] { return BuildMarkerDataCheckScript("/p/O'Hara/Datastore.qsv"); },
         "SCALAR IDENTIFIER=_ch_\n"
         "OPEN NAME='/p/O''Hara/Datastore.qsv'; CHANNEL=_ch_; FILETYPE=backingstore\n"
         "CATALOGUE [PRINT=*; CHANNEL=_ch_] SUBFILE=SUBFILE; SAVESTRUCTURE=_txlist\n"
         "CLOSE CHANNEL=_ch_; FILETYPE=backingstore\n"
         "TXFIND TEXT=_txlist; SUBTEXT='m_scores'; LINE=line\n"
         "TXCONSTRUCT [TEXT=_result_] STRUCTURE='@qxgd id=',line; DECIMALS=0\n"
         "%SEND _result_\n",
         {}},
        {"the Flapjack trait file",
         [] {
             // The script reads the columns by position: data[1] is the environment, data[2] the
             // genotype and data[3] onwards the traits. That is the column order the CSV export
             // cases below write, so the two must change together. The CSV is deleted last, after
             // QFLAPJACK has used the data.
             return BuildFlapjackTraitFileScript("/r/Combined/Fjtraitsall.csv",
                                                 "/r/Combined/FJTraitsfile.txt");
         },
         "IMPORT [PRINT=*] FILE='/r/Combined/Fjtraitsall.csv'; COLUMNS=!T(2('!')); ISAVE=data\n"
         "CALCULATE _ntraits=NVALUES(data)\n"
         "QFLAPJACK TRAITS=!p(data[3...#_ntraits]); GENOTYPES=data[2]; ENVIRONMENTS=data[1]; "
         "FJTRAITFILENAME='/r/Combined/FJTraitsfile.txt'\n"
         "FDELETE '/r/Combined/Fjtraitsall.csv'\n",
         {}},
        {"the Flapjack QTL append of a named environment",
         [] { return BuildFlapjackQtlAppendScript("/r/FJQTLfile.txt", "_qsave", 2, "North's"); },
         "IF NVALUES(_qtl_selected_pos).NE.C('*')\n"
         "  TEXT [NVALUES=1] IDENTIFIER=_qsave[2]['envnames']; VALUES=!T('North''s')\n"
         "  %FJQTLEXPORT [METHOD=append] FJQTLFILENAME='/r/FJQTLfile.txt'; QSAVE=_qsave[2]\n"
         "ENDIF\n",
         {}},
        {"the Flapjack QTL append of the single environment",
         [] { return BuildFlapjackQtlAppendScript("/r/FJQTLfile.txt", "_qsave", 1, ""); },
         "IF NVALUES(_qtl_selected_pos).NE.C('*')\n"
         "  %FJQTLEXPORT [METHOD=append] FJQTLFILENAME='/r/FJQTLfile.txt'; QSAVE=_qsave[1]\n"
         "ENDIF\n",
         {"HasEnvName"}},
        {"the Flapjack export without an environment factor",
         [] { return BuildFlapjackExportScript("/r/FJTraitsfile.txt", "Line", "Yield,Height", ""); },
         "QFLAPJACK TRAITS=!p(Yield,Height); GENOTYPES=Line; FJTRAITFILENAME='/r/FJTraitsfile.txt'\n",
         {}},
        {"the Flapjack export by environment",
         [] { return BuildFlapjackExportScript("/r/FJTraitsfile.txt", "Line", "Yield", "Site"); },
         "QFLAPJACK TRAITS=!p(Yield); GENOTYPES=Line; ENVIRONMENTS=Site; "
         "FJTRAITFILENAME='/r/FJTraitsfile.txt'\n",
         {}},
        {"the first environment's CSV export overwrites",
         []
         {
             // Height is inactive and must be missing from both DATA and COLUMNS, which pair up by
             // position. The environment name is repeated once for each value of Line: with three
             // lines, North fills three rows.
             return BuildExportCsvScript("/r/Fjtraitsall.csv", "Line", "North",
                                         Traits({{"Yield", true}, {"Height", false}, {"Protein", true}}),
                                         false);
         },
         "CALCULATE _nvenviron=NVALUES(Line)\n"
         "EXPORT [PRINT=*; OUTFILE='/r/Fjtraitsall.csv'; METHOD=overwrite; PLAINNAMES=yes; "
         "CSVOPTIONS=pack,noquotes; "
         "MISSING=''; COLMATCH=name] DATA=!T(#_nvenviron('North')),Line,Yield,Protein; "
         "COLUMNS='Environments','Line','Yield','Protein'\n",
         {}},
        {"the next environment's CSV export appends; no active trait",
         [] {
             // With no active trait both lists end after the genotype factor and leave no trailing
             // comma. The last argument turns METHOD=overwrite into append, so the rows of the
             // earlier environments stay in the file.
             return BuildExportCsvScript("/r/Fjtraitsall.csv", "Line", "O'Hara", Traits({{"Yield", false}}),
                                         true);
         },
         "CALCULATE _nvenviron=NVALUES(Line)\n"
         "EXPORT [PRINT=*; OUTFILE='/r/Fjtraitsall.csv'; METHOD=append; PLAINNAMES=yes; "
         "CSVOPTIONS=pack,noquotes; "
         "MISSING=''; COLMATCH=name] DATA=!T(#_nvenviron('O''Hara')),Line; COLUMNS='Environments','Line'\n",
         {}},
    };
    return cases;
}

TEST(MarkerImportScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    // Compares the QIMPORT texts and the set of undefined defines given in each row.
    ExpectExactScriptsInNormalForm(ImportCases());
}

TEST(MarkerDataScripts, ExactTextInNormalFormWithOnlyOptionalDefinesUndefined)
{
    ExpectExactScriptsInNormalForm(MarkerDataCases());
}

TEST(MarkerDataScripts, StandInTheFormatterCorpus)
{
    std::vector<std::pair<std::string, std::string>> scripts;
    // Goes through the two tables by pointer, so neither is copied; the corpus gets the import
    // scripts first and the marker data scripts after them.
    for (const auto* cases : {&ImportCases(), &MarkerDataCases()})
        for (const BuilderScriptCase& c : *cases)
            scripts.emplace_back(c.label, c.build());
    ExpectInFormatterCorpus("marker_data_and_flapjack.script", scripts);
}

TEST(MarkerDataScripts, EmptyRequiredInputsAreRefusedWithTheBuildersTexts)
{
    // Each row leaves one required input empty and fills the others that are required, so its
    // message can come only from that input. A list without traits and a list holding one empty
    // name are separate refusals with separate texts. The CSV rows pass an empty CTraits on
    // purpose: having no traits is accepted there, as the append case in MarkerDataCases() shows.
    const struct
    {
        const char* label;
        std::function<std::string()> build;
        // The whole text of the exception, prefix included: the trait file builder reports
        // "Invalid filename.: " where the other builders report "Invalid data: ".
        const char* message;
    } cases[] = {
        {"sort without traits", [] { return BuildMarkerScoresSortScript("m_scores", "Line", "m_id", {}); },
         "Invalid data: the list of traits is empty."},
        {"sort with an empty trait",
         [] { return BuildMarkerScoresSortScript("m_scores", "Line", "m_id", {""}); },
         "Invalid data: the trait name is empty."},
        {"sort without a genotype factor",
         [] { return BuildMarkerScoresSortScript("m_scores", "", "m_id", {"Y"}); },
         "Invalid data: the genotype factor is empty."},
        {"sort without marker scores", [] { return BuildMarkerScoresSortScript("", "Line", "m_id", {"Y"}); },
         "Invalid data: the marker scores structure is empty."},
        {"sort without marker genotypes",
         [] { return BuildMarkerScoresSortScript("m_scores", "Line", "", {"Y"}); },
         "Invalid data: the marker genotypes structure is empty."},
        {"check without a data store", [] { return BuildMarkerDataCheckScript(""); },
         "Invalid data: the data store file is empty."},
        {"trait file without a CSV", [] { return BuildFlapjackTraitFileScript("", "/r/t.txt"); },
         "Invalid filename.: the trait CSV file is empty."},
        {"trait file without a target", [] { return BuildFlapjackTraitFileScript("/r/a.csv", ""); },
         "Invalid filename.: the Flapjack trait file is empty."},
        {"QTL append without a file", [] { return BuildFlapjackQtlAppendScript("", "_q", 1, "E"); },
         "Invalid data: the Flapjack QTL file is empty."},
        {"QTL append without a save", [] { return BuildFlapjackQtlAppendScript("/r/q.txt", "", 1, "E"); },
         "Invalid data: the QTL model structure is empty."},
        {"export without a file", [] { return BuildFlapjackExportScript("", "Line", "Y", ""); },
         "Invalid data: the Flapjack trait file is empty."},
        {"export without genotypes", [] { return BuildFlapjackExportScript("/r/t.txt", "", "Y", ""); },
         "Invalid data: the genotype factor is empty."},
        {"export without traits", [] { return BuildFlapjackExportScript("/r/t.txt", "Line", "", ""); },
         "Invalid data: the list of traits is empty."},
        {"CSV without a path", [] { return BuildExportCsvScript("", "Line", "E", CTraits(), false); },
         "Invalid data: the trait CSV file is empty."},
        {"CSV without genotypes", [] { return BuildExportCsvScript("/r/a.csv", "", "E", CTraits(), false); },
         "Invalid data: the genotype factor is empty."},
        {"CSV without an environment",
         [] { return BuildExportCsvScript("/r/a.csv", "Line", "", CTraits(), false); },
         "Invalid data: the environment name is empty."},
    };
    for (const auto& c : cases)
    {
        // A new log for each row, so that an expansion made by one builder is not counted against
        // the next.
        CUndefinedPlaceholderLog log;
        try
        {
            // The script itself is not needed. The line after it is reached only when the builder
            // did not throw, and then marks the row as failed while the loop goes on.
            c.build();
            ADD_FAILURE() << c.label << " was built";
        }
        catch (const CQXException& error)
        {
            // Compares the characters of the message; EXPECT_EQ on two C strings would compare
            // their addresses.
            EXPECT_STREQ(error.what(), c.message) << c.label;
        }
        // The refusal has to come before the template is expanded, so no expansion may have been
        // logged.
        EXPECT_TRUE(log.GetExpansions().empty()) << c.label;
    }
}

} // namespace
