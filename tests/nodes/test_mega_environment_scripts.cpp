// The mega-environment and data subset scripts: what is built with no, a generated and a chosen
// mega-environment, the refusals, the R trait expression, and the subset names per trait.

#include "core/exceptions.h"
#include "nodes/mega_environment_scripts.h"
#include "report_script_cases.h"

namespace
{

// Checks the scripts that set up mega-environments, in the engine's language and in R, and the
// script that makes the data subset of one trait. The choice text decides the path: empty for
// none, "@Generate" to have groups computed from a trait, or the name of a column that already
// holds them. This helper turns that text into a node, with defaults for traits, genotypes and
// generating trait, so that a test can blank just the one input it is about. The engine script
// leaves its result in _MegaEnvironments and in the flags bHasMega and bMatchedGroups, and the
// subset script can take that structure by name.
CMegaEnvironmentNode MegaNode(const std::string& choice, const CEnvironments& environments,
                              const std::vector<std::string>& traits = {"Y1"},
                              const std::string& genotypes = "Geno", const std::string& generateTrait = "Y1")
{
    return CMegaEnvironmentNode(genotypes, environments, traits, SampleMegaChoice(choice, generateTrait));
}

TEST(MegaEnvironmentScripts, WithoutActiveMegaEnvironmentOnlyTheFlagsAreSet)
{
    const CMegaEnvironmentNode node = MegaNode("", SampleEnvironments({"North", "South"}));
    // Both flags are still declared, with value 0, and nothing else is written. The R script is a
    // single comment line and so does nothing when run.
    EXPECT_EQ(BuildSetMegaEnvironmentScript(node),
              "SCALAR IDENTIFIER=bHasMega; VALUE=0\nSCALAR IDENTIFIER=bMatchedGroups; VALUE=0\n");
    EXPECT_EQ(BuildSetMegaEnvironmentScriptR(node, "Y1", 1, "/out", "/data/store.RData"),
              "# node: Set Mega Env\n");
    // Nothing is needed from the factors when no mega-environment is used.
    const CMegaEnvironmentNode bare = MegaNode("", CEnvironments(), {"Y1"}, "");
    EXPECT_NO_THROW(BuildSetMegaEnvironmentScript(bare));
}

TEST(MegaEnvironmentScripts, GeneratedFromNumericEnvironmentNames)
{
    const std::string script =
        BuildSetMegaEnvironmentScript(MegaNode("@Generate", SampleEnvironments({"1", "2", "3"})));
    // When all names are numbers, the text alone can't tell whether the factor has labels or
    // numeric levels. The script therefore asks at run time and fills _SubEnvList as a text,
    // '1','2','3', or as a variate, 1,2,3.
    EXPECT_TRUE(Holds(script, "GETATTRIBUTE [ATTRIBUTE=labels] Env; SAVE=_megaattrib\n"
                              "IF NVALUES(_megaattrib['labels']).NE.C('*')\n"
                              "  TEXT IDENTIFIER=_SubEnvList; VALUES=!T('1','2','3')\n"
                              "ELSE\n"
                              "  VARIATE IDENTIFIER=_SubEnvList; VALUES=!(1,2,3)\n"
                              "ENDIF\n"))
        << script;
    EXPECT_TRUE(Holds(
        script,
        "FMEGAENVIRONMENTS DATA=Y1; GENOTYPES=Geno; ENVIRONMENTS=Env; MEGAENVIRONMENTS=_MegaEnvironments"));
    EXPECT_TRUE(Holds(script, "VALUES=!T('generated')"));
    // mgcount holds the counts per mega-environment and genotype. A variance of 0 means that all
    // counts are equal, for example 2, 2, 2; the script then switches the mega-environments off
    // and records the reason in bMatchedGroups.
    EXPECT_TRUE(
        Holds(script, "IF VAR(mgcount).EQ.0\n  CALCULATE bHasMega=0\n  CALCULATE bMatchedGroups=1\n"));
    EXPECT_FALSE(Holds(script, "DUPLICATE"));

    const std::string named =
        BuildSetMegaEnvironmentScript(MegaNode("@Generate", SampleEnvironments({"North", "S'th"})));
    // Names that aren't numbers can only be labels, so the run-time question is dropped and a text
    // list is written directly. A quote inside a name is doubled: S'th becomes 'S''th'.
    EXPECT_FALSE(Holds(named, "GETATTRIBUTE")) << named;
    EXPECT_TRUE(Holds(named, "TEXT IDENTIFIER=_SubEnvList; VALUES=!T('North','S''th')"));
}

TEST(MegaEnvironmentScripts, ChosenColumn)
{
    const std::string script =
        BuildSetMegaEnvironmentScript(MegaNode("Region", SampleEnvironments({"North", "South"})));
    // The chosen column is copied to _MegaEnvironments, the same name that generated groups get,
    // so the statements after it need not know where the groups came from.
    EXPECT_TRUE(Holds(script, "DUPLICATE OLDSTRUCTURE=Region; NEWSTRUCTURE=_MegaEnvironments\n"
                              "TXCONSTRUCT [TEXT=_mname_tmp] !p(Region)\n"))
        << script;
    EXPECT_FALSE(Holds(script, "FMEGAENVIRONMENTS"));
    // The counts are made for a chosen column too, and the work table mgcount is deleted by the
    // script.
    EXPECT_TRUE(Holds(script, "TABULATE [PRINT=*; CLASSIFICATION=_MegaEnvironments,Geno; COUNT=mgcount]\n"));
    EXPECT_TRUE(Holds(script, "\nDELETE [REDEFINE=yes] mgcount\n"));
}

TEST(MegaEnvironmentScripts, IncompleteChoicesAreRefused)
{
    const CEnvironments environments = SampleEnvironments({"North", "South"});
    const CEnvironments withoutFactor = SampleEnvironments({"North", "South"}, "");
    // Each node lacks exactly one thing: the genotype factor, the environment factor, or the trait
    // to generate from. A refusal can thus be traced to that one gap.
    const CMegaEnvironmentNode refused[] = {
        MegaNode("Region", environments, {"Y1"}, ""),
        MegaNode("Region", withoutFactor),
        MegaNode("@Generate", environments, {"Y1"}, "Geno", ""),
    };
    for (const CMegaEnvironmentNode& node : refused)
    {
        // The engine and R builders must agree on what is incomplete, so each node is tried with
        // both.
        EXPECT_THROW(BuildSetMegaEnvironmentScript(node), CQXException);
        EXPECT_THROW(BuildSetMegaEnvironmentScriptR(node, "Y1", 1, "/out", "/data/store.RData"),
                     CQXException);
    }
    // An empty generating trait is fine with a chosen column, because only FMEGAENVIRONMENTS needs
    // a trait as its DATA.
    EXPECT_NO_THROW(BuildSetMegaEnvironmentScript(MegaNode("Region", environments, {"Y1"}, "Geno", "")));
}

TEST(MegaEnvironmentScripts, TraitExpressionOfTheRFormula)
{
    const CEnvironments environments = SampleEnvironments({"North", "South"});
    // One trait stands by itself on the left of the formula; several are bound with cbind so that
    // aggregate handles them in one call.
    EXPECT_EQ(MegaEnvironmentTraitExpression(MegaNode("Region", environments, {"Y1"})), "Y1");
    EXPECT_EQ(MegaEnvironmentTraitExpression(MegaNode("Region", environments, {"Y1", "Y2"})), "cbind(Y1,Y2)");
    // The trait argument is Y1, yet the formula must name both traits: the expression comes from
    // the node's list, not from the argument.
    const std::string script = BuildSetMegaEnvironmentScriptR(MegaNode("Region", environments, {"Y1", "Y2"}),
                                                              "Y1", 1, "/out", "/d.RData");
    EXPECT_TRUE(Holds(script, "aggregate(cbind(Y1,Y2) ~ MegaEnvironments_ + Geno , data = object$data"))
        << script;
}

TEST(MegaEnvironmentScripts, NamesInRCodeStayOneName)
{
    // A name stays bare only if R would read it as one name. So .x is bare, but .5 would be a
    // number and if is a reserved word, and both get backticks. Inside the backticks, backslashes,
    // quotes, backticks and control characters are escaped; without that, a name such as a`b would
    // end early and the rest would be read as code.
    const std::pair<const char*, const char*> cases[] = {{"Y1", "Y1"},
                                                         {".x", ".x"},
                                                         {"a_b.c", "a_b.c"},
                                                         {"2nd", "`2nd`"},
                                                         {".5", "`.5`"},
                                                         {"if", "`if`"},
                                                         {"Plant height", "`Plant height`"},
                                                         {"a`b", "`a\\`b`"},
                                                         {"a\\b", "`a\\\\b`"},
                                                         {"x); q(", "`x); q(`"},
                                                         {"it's", "`it\\'s`"},
                                                         {"n\x1f", "`n\\x1f`"},
                                                         {"a\nb", "`a\\nb`"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(RCodeName(name), expected) << name;
}

TEST(SubsetDataScripts, NamesOfTheTraitsSubsets)
{
    const CSubsetDataForAnalysisNode node("Geno", SampleEnvironments({"North", "South"}), "");
    // The last argument numbers the trait's structures, as in _subGeno[2], so that traits don't
    // overwrite each other. The trait's own subset is named after the trait instead: _subYield.
    const std::string script = BuildSubsetDataScript(node, "Yield", 2);
    // The list of names to delete is fixed: _subMegaEnv[2] is in it although this node has no
    // mega-environment.
    EXPECT_TRUE(Holds(script,
                      "DELETE [REDEFINE=yes; NSUBSTITUTE=0] _subYield,_gencorr[2],_gencov[2],_stability[2],"
                      "_wstatic[2],_wricke[2],_subGeno[2],_subEnv[2],_subMegaEnv[2]\n"))
        << script;
    EXPECT_TRUE(Holds(script, "TEXT IDENTIFIER=_envlabels[2]; VALUES=!T('North','South')"));
    // Without a mega-environment structure the last list item is empty and left out.
    EXPECT_TRUE(Holds(script, "OLDVECTOR=Yield,Geno,Env; NEWVECTOR=_subYield,_subGeno[2],_subEnv[2]\n"));
    // Old and new structures are paired by position, so both lists must lose the same item. An
    // empty name left in one of them would break the pairing.
    EXPECT_TRUE(Holds(
        script, "DUPLICATE OLDSTRUCTURE=Yield,Geno,Env; NEWSTRUCTURE=_subYield,_subGeno[2],_subEnv[2]\n"));
    EXPECT_TRUE(
        Holds(script, "FACTOR [MODIFY=yes; IPRINT=extra] _subGeno[2],_subEnv[2]; EXTRA='Geno','Env'\n"));
    EXPECT_FALSE(Holds(script, "_subMegaEnv[2]; EXTRA"));

    const CSubsetDataForAnalysisNode mega("Geno", SampleEnvironments({"North", "South"}),
                                          "_MegaEnvironments");
    // With a structure name given, a fourth pair joins both lists, and the new factor gets its own
    // EXTRA text in a separate statement.
    const std::string withMega = BuildSubsetDataScript(mega, "Yield", 3);
    EXPECT_TRUE(Holds(withMega, "OLDVECTOR=Yield,Geno,Env,_MegaEnvironments; NEWVECTOR=_subYield,_subGeno[3],"
                                "_subEnv[3],_subMegaEnv[3]\n"))
        << withMega;
    EXPECT_TRUE(
        Holds(withMega, "FACTOR [MODIFY=yes; IPRINT=extra] _subMegaEnv[3]; EXTRA='_MegaEnvironments'\n"));
}

TEST(MegaEnvironmentScripts, Golden)
{
    // Numeric names put both branches of the run-time label question into the engine golden file.
    const CEnvironments numeric = SampleEnvironments({"1", "2", "3"});
    ExpectReportGolden("mega_generate.txt", BuildSetMegaEnvironmentScript(MegaNode("@Generate", numeric)));
    ExpectReportGolden("mega_generate.r",
                       BuildSetMegaEnvironmentScriptR(MegaNode("@Generate", numeric, {"Y1", "Y2"}), "Y1", 1,
                                                      "/out/run", "/data/store.RData"));
    ExpectReportGolden("mega_column.r", BuildSetMegaEnvironmentScriptR(MegaNode("Region", numeric), "Y1", 1,
                                                                       "/out/run", "/data/store.RData"));
    const CSubsetDataForAnalysisNode node("Geno", SampleEnvironments({"North", "South"}), "Region");
    ExpectReportGolden("subset_mega.txt", BuildSubsetDataScript(node, "Yield", 2));
}

} // namespace
