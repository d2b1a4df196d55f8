// The variance-covariance modelling scripts.

#include "nodes/varcomp_scripts.h"
#include "tests/nodes/gxe_script_support.h"

namespace
{

// The model selection of each branch, as BuildModelSelectScript makes it for the trait's subset
// structures and indented inside its branch.
std::string Selection(const std::string& models, const std::string& criterion)
{
    return "  VGESELECT [PRINT=summary,best; VCMODELS=identity,diagonal,cs,hcs,outside,unstructured" +
           models + "; CRITERION=" + criterion +
           "] TRAIT=_dumTrait[3]; GENOTYPES=_dumGeno[3]; ENVIRONMENTS=_dumEnv[3]; "
           "SELECTEDMODEL=_selmodel[3]; "
           "SAVE=_remlmodel[3]\n";
}

TEST(VarCovarScript, MatchesItsGoldenFileWithTheModelSetsByColumnCount)
{
    for (const bool aic : {false, true})
    {
        const CVarCovarModellingNode node(aic, "Geno", "Env", SampleMegaEnvironments(false));
        const std::string script = BuildVarCovarScript(node, "Yield", 3);
        if (!aic)
            ExpectGolden("varcov.txt", script);
        // More than 4 columns: fa and fa2; 3 or 4: fa only; otherwise neither, each selection
        // indented inside its branch and by the node's criterion.
        const std::string criterion = aic ? "aic" : "sic";
        const std::string branches = "IF _nenv.GT.4\n" + Selection(",fa,fa2", criterion) +
                                     "ELSIF _nenv.GT.2\n" + Selection(",fa", criterion) + "ELSE\n" +
                                     Selection("", criterion) + "ENDIF\n";
        EXPECT_TRUE(ContainsText(script, branches)) << script;
        EXPECT_FALSE(ContainsText(script, aic ? "sic" : "aic")) << script;
    }
}

TEST(VarCovarScriptR, MegaEnvironmentsChooseTheDataAndTheMark)
{
    ExpectGolden("varcov_mega.r", BuildVarCovarScriptR(CVarCovarModellingNode(true, "Geno", "Env",
                                                                              SampleMegaEnvironments(true)),
                                                       "Yield", "/out/run", "/data/store.RData"));
    const std::string plain =
        BuildVarCovarScriptR(CVarCovarModellingNode(false, "Geno", "Env", SampleMegaEnvironments(false)),
                             "Yield", "/out", "/d/s.RData");
    EXPECT_TRUE(
        ContainsText(plain, "GE.VarComp(object$data, trait=\"Yield\", genotype=\"Geno\", env=\"Env\","));
    EXPECT_TRUE(ContainsText(plain, "criterion = \"BIC\")"));
    EXPECT_TRUE(ContainsText(plain, "attr(object, \"HasMega\") <- NULL"));
    EXPECT_FALSE(ContainsText(plain, "megadata"));
    EXPECT_TRUE(ContainsText(plain, "\n" + std::string(49, ' ') + "engine = \"pellix\""));
}

} // namespace
