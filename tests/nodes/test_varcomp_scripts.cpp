// The variance-covariance modelling scripts.

#include "nodes/varcomp_scripts.h"
#include "tests/nodes/gxe_script_support.h"

namespace
{

TEST(VarCovarScript, MatchesItsGoldenFileWithTheModelSetsByColumnCount)
{
    RecordingModelSelect select;
    const CVarCovarModellingNode node(false, "Geno", "Env", SampleMegaEnvironments(false));
    const std::string script = BuildVarCovarScript(node, select, "Yield", 3);
    ExpectGolden("varcov.txt", script);
    const std::string common = "_dumTrait[3] _dumGeno[3] _dumEnv[3] _remlmodel[3] _selmodel[3] set ";
    EXPECT_EQ(select.calls, (std::vector<std::string>{common + "2 sic", common + "1 sic", common + "0 sic"}));
    // More than 4 columns: set 2; 3 or 4: set 1; otherwise set 0, each indented inside its branch.
    const size_t more = script.find("IF _nenv.GT.4\n  \"model selection _dumTrait[3]");
    const size_t some = script.find("ELSIF _nenv.GT.2\n  \"model selection ");
    const size_t none = script.find("ELSE\n  \"model selection ");
    ASSERT_NE(more, std::string::npos);
    ASSERT_NE(some, std::string::npos);
    ASSERT_NE(none, std::string::npos);
    EXPECT_TRUE(ContainsText(script.substr(more, some - more), "set 2"));
    EXPECT_TRUE(ContainsText(script.substr(some, none - some), "set 1"));
    EXPECT_TRUE(ContainsText(script.substr(none), "set 0"));
}

TEST(VarCovarScript, CriterionFlagReachesTheModelSelection)
{
    RecordingModelSelect select;
    BuildVarCovarScript(CVarCovarModellingNode(true, "Geno", "Env", SampleMegaEnvironments(false)), select, "Yield", 1);
    ASSERT_EQ(select.calls.size(), 3u);
    for (const std::string& call : select.calls)
        EXPECT_TRUE(call.ends_with(" aic")) << call;
}

TEST(VarCovarScriptR, MegaEnvironmentsChooseTheDataAndTheMark)
{
    ExpectGolden("varcov_mega.r", BuildVarCovarScriptR(CVarCovarModellingNode(true, "Geno", "Env",
                                                                                SampleMegaEnvironments(true)),
                                                         "Yield", "/out/run", "/data/store.RData"));
    const std::string plain = BuildVarCovarScriptR(CVarCovarModellingNode(false, "Geno", "Env",
                                                                          SampleMegaEnvironments(false)),
                                                   "Yield", "/out", "/d/s.RData");
    EXPECT_TRUE(ContainsText(plain, "GE.VarComp(object$data, trait=\"Yield\", genotype=\"Geno\", env=\"Env\","));
    EXPECT_TRUE(ContainsText(plain, "criterion = \"BIC\")"));
    EXPECT_TRUE(ContainsText(plain, "attr(object, \"HasMega\") <- NULL"));
    EXPECT_FALSE(ContainsText(plain, "megadata"));
    EXPECT_TRUE(ContainsText(plain, "\n" + std::string(49, ' ') + "engine = \"pellix\""));
}

} // namespace
