// The QTL report and export scripts: the report's page and captions, the five QFLAPJACK
// variants, the start of the viewer and its refusal, the export for QTL analysis, refusals and
// golden files.

#include "core/exceptions.h"
#include "nodes/qtl_report_scripts.h"
#include "qtl_script_support.h"

namespace
{

// Builds the QTL report, the Flapjack export and the export for QTL analysis from small fixed
// nodes and compares the script text with what the settings should produce. Report, FlapjackNode
// and ExportNode fill in the arguments that do not matter to a test, so that a call shows just
// what it varies. Single statements are picked out by the start of their line, and whole scripts
// go to ExpectGolden under a file name. The tests share no state, so they can run in any order.
std::string Report(bool perTrait, bool sequential, const std::string& project)
{
    const CQTLReportNode node(2, perTrait);
    // The 3 is the index that returns in POINTER [VALUES=_qtl_save[3]]; it differs from the node's
    // 2, so mixing up the two would show.
    return BuildQtlReportScript(node, "Yield", 3, "/out/E1/", "2026-12-15 10:00", project, sequential,
                                CEnvironment("E1", "", true));
}

TEST(QtlReportScripts, PageAndSavedModels)
{
    const std::string perTrait = Report(true, false, "Barley");
    EXPECT_TRUE(ContainsText(OnlyLine(perTrait, "OPEN"), "NAME='/out/E1/Yield_Report.htm';"));
    EXPECT_EQ(OnlyLine(perTrait, "POINTER"), "POINTER [VALUES=_qtl_save[3]] pQSave");
    EXPECT_TRUE(ContainsText(OnlyLine(perTrait, "_QWRITEQSAVE"), "OUTFILEPREFIX='Yield_Report'"));

    const std::string all = Report(false, false, "Barley");
    EXPECT_TRUE(ContainsText(OnlyLine(all, "OPEN"), "NAME='/out/E1/Report.htm';"));
    EXPECT_EQ(OnlyLine(all, "POINTER"), "POINTER [VALUES=_qtl_save[]] pQSave");
}

TEST(QtlReportScripts, CaptionsByEnvironmentsAndProject)
{
    const std::string single = Report(false, false, "Barley");
    EXPECT_EQ(OnlyLine(single, "CAPTION TEXT='Report"),
              "CAPTION TEXT='Report from QTL linkage analysis'; STYLE=major");
    EXPECT_FALSE(ContainsText(single, "Combined"));
    EXPECT_EQ(OnlyLine(single, "CAPTION TEXT='Project"),
              "CAPTION TEXT='Project: Barley','Environment: E1'; STYLE=minor");

    // In a sequential run the title becomes a link, so no line starts with the plain caption. The
    // time passed to the builder returns as a folder name in that link.
    const std::string sequential = Report(false, true, "");
    EXPECT_TRUE(LinesStartingWith(sequential, "CAPTION TEXT='Report").empty());
    EXPECT_TRUE(ContainsText(sequential, "<a href=\"\"../../Combined/2026-12-15 10:00/Report.htm\"\">"));
    // An empty project drops its own text, so the environment moves to the front of the caption
    // and the search prefix changes with it.
    EXPECT_TRUE(LinesStartingWith(sequential, "CAPTION TEXT='Project").empty());
    EXPECT_EQ(OnlyLine(sequential, "CAPTION TEXT='Environment"),
              "CAPTION TEXT='Environment: E1'; STYLE=minor");

    // Quotes in the project name neither break the template nor the engine string.
    const std::string quoted = Report(false, false, "Dr \"O'Neil\" trial");
    // Just the apostrophe is doubled, O'Neil becoming O''Neil, as it would otherwise end the
    // engine string.
    EXPECT_EQ(OnlyLine(quoted, "CAPTION TEXT='Project"),
              "CAPTION TEXT='Project: Dr \"O''Neil\" trial','Environment: E1'; STYLE=minor");
}

TEST(QtlReportScripts, ReportGoldenFiles)
{
    ExpectGolden("report_per_trait.txt", Report(true, false, "Barley"));
    ExpectGolden("report_sequential.txt", Report(false, true, "Barley"));
}

CExportQTLResultsNode FlapjackNode(const std::string& folder, const std::string& qtlFile)
{
    return CExportQTLResultsNode(folder, "/data/traits.txt", qtlFile, CQTLPopulation::eF2, 0, true);
}

TEST(QtlFlapjackExport, TheFiveStatementVariants)
{
    const CExportQTLResultsNode noQtlFile = FlapjackNode("/opt/flapjack", "");
    const CExportQTLResultsNode withQtlFile = FlapjackNode("/opt/flapjack", "/data/qtl.txt");
    const std::string project = "/out/Yield/Yield.flapjack";
    const std::string head =
        "QFLAPJACK [FJPATH='/opt/flapjack'; DECIMALSYMBOL=automatic] "
        "FJFILENAME='/out/Yield/Yield.flapjack'; GENFILENAME=_genofile; MAPFILENAME=_mapfile; ";
    // Two rules show in the table: a QTL file wins over a saved model, so the last case has no
    // QSAVE even with useSaved set, and noQtl leaves out FJQTLFILENAME although the node has a
    // file. The saved name is passed without an index, and the builder adds [1].
    const struct
    {
        const CExportQTLResultsNode* node;
        bool useSaved;
        const char* saved;
        bool noQtl;
        std::string tail;
    } cases[] = {
        {&noQtlFile, false, "", false, "FJTRAITFILENAME='/data/traits.txt'\n"},
        {&noQtlFile, true, "_qtl_save", false, "QSAVE=_qtl_save[1]; FJTRAITFILENAME='/data/traits.txt'\n"},
        {&withQtlFile, false, "", false,
         "FJTRAITFILENAME='/data/traits.txt'; FJQTLFILENAME='/data/qtl.txt'\n"},
        {&withQtlFile, false, "", true, "FJTRAITFILENAME='/data/traits.txt'\n"},
        {&withQtlFile, true, "_qtl_save", false,
         "FJTRAITFILENAME='/data/traits.txt'; FJQTLFILENAME='/data/qtl.txt'\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildQFlapjackStatement(*c.node, "/out/Yield", c.useSaved, c.saved, project, c.noQtl),
                  head + c.tail);

    // Each call leaves one argument empty, first the output folder and then the project file, and
    // keeps the rest valid, so that neither refusal can hide behind the other.
    EXPECT_THROW(BuildQFlapjackStatement(noQtlFile, "", false, "", project, false), CQXException);
    EXPECT_THROW(BuildQFlapjackStatement(noQtlFile, "/out/Yield", false, "", "", false), CQXException);
}

TEST(QtlFlapjackExport, SavedModelOnlyWithoutQtlFile)
{
    const std::string saved =
        BuildExportQtlResultsScript(FlapjackNode("/opt/flapjack", ""), "Yield", "/out/Yield", "_qtl_save");
    // With a saved model the choice is left to the engine: the script tests the model's 'neff' at
    // run time and holds two QFLAPJACK statements.
    EXPECT_EQ(OnlyLine(saved, "IF _qtl_save"), "IF _qtl_save[1]['neff'].lt.1");
    EXPECT_EQ(LinesStartingWith(saved, "QFLAPJACK").size(), 2u);
    EXPECT_TRUE(LinesStartingWith(saved, "ENQUIRE CHANNEL=-1; NAME='/data").empty());

    // The same saved model is passed again, but the QTL file takes its place: the run-time
    // question is now whether that file exists.
    const std::string file = BuildExportQtlResultsScript(FlapjackNode("/opt/flapjack", "/data/qtl.txt"),
                                                         "Yield", "/out/Yield", "_qtl_save");
    EXPECT_TRUE(LinesStartingWith(file, "IF _qtl_save").empty());
    EXPECT_EQ(OnlyLine(file, "ENQUIRE CHANNEL=-1; NAME='/data"),
              "ENQUIRE CHANNEL=-1; NAME='/data/qtl.txt'; EXIST=flapQTLFound");
    EXPECT_EQ(LinesStartingWith(file, "QFLAPJACK").size(), 2u);

    // With neither source there is nothing to choose, so one QFLAPJACK is enough. An empty viewer
    // folder also drops FJPATH, and the enquiry is for the bare name 'flapjack'.
    const std::string neither = BuildExportQtlResultsScript(FlapjackNode("", ""), "Yield", "/out/Yield", "");
    EXPECT_EQ(OnlyLine(neither, "QFLAPJACK"),
              "QFLAPJACK [DECIMALSYMBOL=automatic] FJFILENAME='/out/Yield/Yield.flapjack'; "
              "GENFILENAME=_genofile; MAPFILENAME=_mapfile; FJTRAITFILENAME='/data/traits.txt'");
    EXPECT_EQ(OnlyLine(neither, "ENQUIRE"), "ENQUIRE CHANNEL=-1; NAME='flapjack'; EXIST=_bFlapjackFound");
}

TEST(QtlFlapjackExport, OpeningTheViewer)
{
    // The folder ends in a slash here and not in the other tests; the command must still hold
    // /opt/flapjack/flapjack with a single separator.
    CExportQTLResultsNode node = FlapjackNode("/opt/flapjack/", "");
    const std::string open = BuildExportQtlResultsScript(node, "Yield", "/out/Yield", "");
    EXPECT_EQ(OnlyLine(open, "SHELLEXECUTE"),
              "SHELLEXECUTE FILE='/out/Yield/Yield.flapjack'; STATUS=_status; MESSAGE=_emessage");
    EXPECT_EQ(
        OnlyLine(open, "TXCONSTRUCT [TEXT=_command]"),
        "TXCONSTRUCT [TEXT=_command] STRUCTURE='\"/opt/flapjack/flapjack\" \"/out/Yield/Yield.flapjack\"'");
    EXPECT_EQ(OnlyLine(open, "FAULT"),
              "FAULT [EXPLANATION=!t('Unable to launch Flapjack:',#_emessage)] _status.eq.1");

    // Either switch alone must stop the launch. The permission is set back to true before the
    // option is cleared, as otherwise the second check would pass because of the first switch.
    node.SetOpenAllowed(false);
    EXPECT_TRUE(
        LinesStartingWith(BuildExportQtlResultsScript(node, "Yield", "/out/Yield", ""), "SHELLEXECUTE")
            .empty());
    node.SetOpenAllowed(true);
    node.GetExportOptions().openInFlapjack = false;
    EXPECT_TRUE(
        LinesStartingWith(BuildExportQtlResultsScript(node, "Yield", "/out/Yield", ""), "SHELLEXECUTE")
            .empty());
}

TEST(QtlFlapjackExport, UnsafePathsNeverReachTheCommand)
{
    // Each case spoils one path: a double quote in the viewer's folder would end the quoting
    // inside the command, and an apostrophe stands in the trait folder. Either one is enough to
    // refuse the launch.
    const struct
    {
        const char* flapjackFolder;
        const char* traitFolder;
    } cases[] = {{"/opt/fj\" && rm -rf ~ \"", "/out/Yield"}, {"/opt/flapjack", "/out/O'Hara"}};
    for (const auto& c : cases)
    {
        const std::string script =
            BuildExportQtlResultsScript(FlapjackNode(c.flapjackFolder, ""), "Yield", c.traitFolder, "");
        EXPECT_TRUE(LinesStartingWith(script, "SUSPEND").empty()) << c.flapjackFolder << " " << c.traitFolder;
        EXPECT_TRUE(LinesStartingWith(script, "TXCONSTRUCT [TEXT=_command]").empty());
        // The refusal takes the place of the command: its text goes to _emessage, and one FAULT
        // statement stays in the script.
        EXPECT_EQ(OnlyLine(script, "TXCONSTRUCT [TEXT=_emessage]"),
                  std::string("TXCONSTRUCT [TEXT=_emessage] STRUCTURE='") + kFlapjackCommandRefused + "'");
        EXPECT_EQ(LinesStartingWith(script, "FAULT").size(), 1u);
    }
    // A control character in a folder cannot go into an engine string at all: the script is
    // refused, with the path in the message.
    const struct
    {
        const char* flapjackFolder;
        const char* traitFolder;
        // The path as the message prints it: the control character appears as a backslash and a
        // letter, and genotemp.txt or the closing slash has already been added to the folder.
        const char* shown;
    } refused[] = {{"/opt/flapjack", "/out/line\nbreak", "'/out/line\\nbreak/genotemp.txt'"},
                   {"/opt/tab\there", "/out/Yield", "'/opt/tab\\there/'"}};
    for (const auto& c : refused)
    {
        try
        {
            BuildExportQtlResultsScript(FlapjackNode(c.flapjackFolder, ""), "Yield", c.traitFolder, "");
            ADD_FAILURE() << "accepted " << c.shown;
        }
        catch (const CQXException& refusal)
        {
            // Checking the text as well as the type keeps another CQXException from passing for
            // this refusal.
            EXPECT_TRUE(ContainsText(refusal.what(), std::string(c.shown) + " holds a control character"))
                << refusal.what();
        }
    }
    // The export itself still runs, with the quote doubled in the engine strings.
    const std::string quoted =
        BuildExportQtlResultsScript(FlapjackNode("/opt/flapjack", ""), "Yield", "/out/O'Hara", "");
    // This is a folder whose launch was refused above, so the refusal covers the command and not
    // the rest of the script.
    EXPECT_TRUE(ContainsText(quoted, "VALUES=!t('/out/O''Hara/genotemp.txt')"));
    EXPECT_TRUE(ContainsText(quoted, "FJFILENAME='/out/O''Hara/Yield.flapjack'"));
}

TEST(QtlFlapjackExport, GoldenFiles)
{
    CExportQTLResultsNode ril("/opt/flapjack", "/data/traits.txt", "", CQTLPopulation::eRIL, 6, true);
    ril.GetExportOptions().decimalDot = true;
    ExpectGolden("flapjack_saved_model.txt",
                 BuildExportQtlResultsScript(ril, "Yield", "/out/Yield", "_qtl_save"));
    ExpectGolden("flapjack_qtl_file.txt",
                 BuildExportQtlResultsScript(FlapjackNode("", "/data/qtl.txt"), "Yield", "/out/Yield", ""));
}

// The genotype names decide which prediction statement is written: QXLTPREDICT with a line and a
// tester, %QFORMMEANS with both left empty.
CExportForQTLAnalysisNode ExportNode(bool tester)
{
    return CExportForQTLAnalysisNode(
        "/out/qtl_export.csv",
        tester ? CGenotypes("Geno", "Entry", "Line", "Tester") : CGenotypes("Geno", "Entry", "", ""), "E1");
}

TEST(QtlAnalysisExport, FirstTraitWritesLaterTraitsMerge)
{
    // Trait 1 overwrites the file and trait 2 merges into it by environment and genotype, so the
    // script for trait 1 has to run first; run later, it would replace the columns already there.
    const std::string first = BuildExportForQtlScript(ExportNode(false), "Yield", 1);
    EXPECT_TRUE(ContainsText(OnlyLine(first, "EXPORT"), "METHOD=overwrite; CSVOPTIONS=noquotes] DATA="));
    const std::string second = BuildExportForQtlScript(ExportNode(false), "Height", 2);
    EXPECT_TRUE(ContainsText(
        OnlyLine(second, "EXPORT"),
        "METHOD=merge; CSVOPTIONS=noquotes; WITH=!t('Environment','Genotypes'); UPDATE=yes] DATA="));
    EXPECT_TRUE(ContainsText(OnlyLine(second, "EXPORT"), "'Height_Means','Height_UnitErrors'"));
    // The trait number also picks the saved model: trait 2 reads _remlsavefixed[2].
    EXPECT_TRUE(ContainsText(
        second, "%QFORMMEANS [LABEL='E1'; METHOD=create; SAVE=_remlsavefixed[2]] TESTLINES=Geno;"));
    EXPECT_TRUE(ContainsText(
        BuildExportForQtlScript(ExportNode(true), "Yield", 1),
        "QXLTPREDICT [LABEL='E1'; SAVE=_remlsavefixed[1]] GENOTYPES=Geno; LINES=Line; TESTERS=Tester;"));
}

TEST(QtlAnalysisExport, GoldenFiles)
{
    // A tester together with a later trait is a pairing that the statement checks above leave out.
    ExpectGolden("export_for_qtl_tester.txt", BuildExportForQtlScript(ExportNode(true), "Yield", 2));
    ExpectGolden("export_for_qtl.r", BuildExportForQtlRScript(ExportNode(false), "Yield", 3, "/out/E1"));
}

} // namespace
