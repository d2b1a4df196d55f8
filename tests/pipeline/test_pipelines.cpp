/*
 * Checks how the SEA, GxE and SEQTL pipelines and the plain base pipeline are cloned, compared,
 * cleared and asked for the column names they use. The fill functions give each typed pipeline
 * known contents; a shared helper then clones a filled pipeline once per table entry, applies one
 * change to the clone and expects the two to differ. The change tables lean on the exact values
 * the fill functions set, so the two have to be edited together. Other tests follow the ownership
 * of nodes with an instance counter and pin the limits of node access and default nodes.
 */
#include "node_samples.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <typeinfo>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// A node that counts its live instances, to see that pipelines delete what they clone.
class CCountedNode final : public CPipelineNode
{
public:
    CCountedNode() { ++live; }
    // Written by hand because an implicit copy constructor would not raise live, while the
    // destructor would still lower it. Clone comes through here, so each clone counts as one more
    // instance.
    CCountedNode(const CCountedNode& other) : CPipelineNode(other), payload(other.payload) { ++live; }
    ~CCountedNode() override { --live; }
    std::unique_ptr<CPipelineNode> Clone() const override { return std::make_unique<CCountedNode>(*this); }
    void WriteXml(pugi::xml_node parent) const override { parent.append_child("PipelineNode"); }
    void ReadXml(pugi::xml_node) override {}

    // Shared by all instances for the whole run of the test program, so a test has to know the
    // count it starts from.
    static inline int live = 0;
    std::vector<std::string> payload{"a string that must be freed with the node"};
};

// Takes both sides as CPipeline, so the comparison is chosen by the run-time classes and not by
// the static types. The order of the arguments counts: the left side decides how the two are
// compared.
bool Equal(const CPipeline& a, const CPipeline& b)
{
    return a == b;
}

// Kept apart from Equal so that != is exercised as an operator of its own and a disagreement with
// == shows.
bool Unequal(const CPipeline& a, const CPipeline& b)
{
    return a != b;
}

// Gives each part a value that a later change can differ from: Height is off so it can be switched
// on, Stand is on so it can be switched off, and the row and column factors are empty so they can
// be named. Other tests count on the three nodes, two traits and one covariate.
void FillSEA(CSEAPipeline& pipeline)
{
    pipeline.AddNode(CQualityControlTraitNode(1, "Geno", "Env", false, CMegaEnvironments()));
    pipeline.AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline.AddNode(CFieldTrialReportNode({"Yield"}, 1, "/out/E1.xlsx"));
    // The four empty texts are the row, column, row position and column position factors, in that
    // order.
    pipeline.design = CDesign(CDesign::eResolvableIncompleteBlock, "Rep", "Block", "", "", "", "", "Plot");
    pipeline.genotypes = CGenotypes("Geno", "Entry", "", "");
    pipeline.traits.Append("Yield", true);
    pipeline.traits.Append("Height", false);
    pipeline.environments = CEnvironments("Trial", "Env");
    // With a trial, the environment is addressed by the label "E1 - T1", which the SEA change
    // table uses to switch it off.
    pipeline.environments.Add(CEnvironment("E1", "T1", true));
    pipeline.covariates.Add(CCovariate("Stand", true));
    pipeline.SetExportFileName("/out/means.csv");
    pipeline.SetExportFormat(CSEAPipeline::kExportFormatCsv);
}

void FillGxE(CGxEPipeline& pipeline)
{
    pipeline.AddNode(CAMMINode("Geno", "Env", CMegaEnvironments()));
    pipeline.AddNode(CBiplotNode("Geno", "Env", CMegaEnvironments()));
    pipeline.genotypes = CGenotypes("Geno", "", "", "");
    pipeline.environments = CEnvironments("", "Env");
    pipeline.environments.Add(CEnvironment("E1", "", true));
    // Environments without a trial go by their plain name, so the change table can address this
    // one as "E2".
    pipeline.environments.Add(CEnvironment("E2", "", true));
    pipeline.traits.Append("Yield", true);
    // The inactive generate entry beside the active M1 gives the change table something to switch
    // on, under the name "@Generate".
    pipeline.megaEnvironments.AddGenerate(false);
    pipeline.megaEnvironments.Add(CMegaEnvironment("M1", true));
    pipeline.megaEnvironments.SetTrait("Yield");
}

void FillSEQTL(CSEQTLPipeline& pipeline)
{
    // A kind that has no default node would add nothing and raise no error, leaving this pipeline
    // without a node.
    pipeline.AddDefaultNode(CPipeline::kExportQTLResultsNodeKind);
    pipeline.traits.Append("Yield", true);
    pipeline.genotypes = CGenotypes("Geno", "", "", "");
    pipeline.population = CQTLPopulation(CQTLPopulation::eRIL, 6);
    pipeline.environments.Add(CEnvironment("Single environment", "", true));
    pipeline.SetQTLSaveName(CSEQTLPipeline::kQTLSaveName);
    pipeline.SetMarkerDataLoaded(true);
}

// One row of a change table: the text names the change in failure messages, and the function makes
// it on a clone.
template <class Pipeline> struct Change
{
    const char* what;
    std::function<void(Pipeline&)> apply;
};

// Every change makes a copy of the filled pipeline unequal to it; the unchanged copy is equal.
template <class Pipeline>
void ExpectEachChangeMakesPipelinesUnequal(const Pipeline& filled,
                                           const std::vector<Change<Pipeline>>& changes)
{
    for (const auto& change : changes)
    {
        // A fresh clone for each entry keeps the changes from adding up, so a failure belongs to
        // the one change named in its message.
        const std::unique_ptr<CPipeline> clone = filled.Clone();
        // The cast to a reference throws std::bad_cast if Clone gave an object of another class.
        auto& copy = dynamic_cast<Pipeline&>(*clone);
        // A clone that was unequal from the start would let the expectations below pass for the
        // wrong reason. ASSERT returns from this helper, so the entries after a failing one are
        // not tried.
        ASSERT_TRUE(Equal(copy, filled)) << change.what;
        change.apply(copy);
        EXPECT_FALSE(Equal(copy, filled)) << change.what;
        // Both directions are checked because equality of pipelines is not symmetric in general.
        EXPECT_FALSE(Equal(filled, copy)) << change.what;
        EXPECT_TRUE(Unequal(copy, filled)) << change.what;
    }
}

class PipelineTest : public ::testing::Test
{
protected:
    // GoogleTest calls this before each test body, so the pipelines there are built after the
    // options are initialised.
    void SetUp() override { InitAnalysisOptions(); }
};
} // namespace

TEST_F(PipelineTest, SEAChangesThatMakePipelinesUnequal)
{
    CSEAPipeline filled;
    FillSEA(filled);
    using P = CSEAPipeline;
    // Each entry must set something other than what FillSEA left: the block factor goes from
    // "Block" to empty, and format 0 is a change only while kExportFormatCsv is not 0. The first
    // entry uses the result of Find directly, so FillSEA has to keep a trait named Height.
    ExpectEachChangeMakesPipelinesUnequal<P>(
        filled,
        {
            {"trait flag", [](P& p) { p.traits.Find("Height")->SetActive(true); }},
            {"trait added", [](P& p) { p.traits.Append("Moisture", false); }},
            {"trait removed", [](P& p) { p.traits.RemoveNames({"Height"}); }},
            {"covariate flag", [](P& p) { p.covariates.SetActive("Stand", false); }},
            {"covariate added", [](P& p) { p.covariates.Add(CCovariate("Moisture", true)); }},
            {"design type", [](P& p) { p.design.SetType(CDesign::eRandomizedBlock); }},
            {"design replicates", [](P& p) { p.design.SetReplicates("Rep2"); }},
            {"design blocks", [](P& p) { p.design.SetBlocks(""); }},
            {"design rows", [](P& p) { p.design.SetRows("Row"); }},
            {"design columns", [](P& p) { p.design.SetColumns("Col"); }},
            {"design row positions", [](P& p) { p.design.SetRowPos("RowPos"); }},
            {"design column positions", [](P& p) { p.design.SetColPos("ColPos"); }},
            {"design plot number", [](P& p) { p.design.SetPlotNo("PlotNo"); }},
            {"genotype factor", [](P& p) { p.genotypes.SetName("Line"); }},
            {"entry factor", [](P& p) { p.genotypes.SetEntry(""); }},
            {"line factor", [](P& p) { p.genotypes.SetLine("L"); }},
            {"tester factor", [](P& p) { p.genotypes.SetTester("T"); }},
            {"trial factor", [](P& p) { p.environments.SetTrialFactor("Site"); }},
            {"environment flag", [](P& p) { p.environments.SetActive("E1 - T1", false); }},
            {"environment added", [](P& p) { p.environments.Add(CEnvironment("E2", "", true)); }},
            {"export file name", [](P& p) { p.SetExportFileName("/out/other.csv"); }},
            {"export format", [](P& p) { p.SetExportFormat(0); }},
            {"node added", [](P& p) { p.AddNode(CImportNode()); }},
        });
}

TEST_F(PipelineTest, GxEChangesThatMakePipelinesUnequal)
{
    CGxEPipeline filled;
    FillGxE(filled);
    using P = CGxEPipeline;
    // GetFirst gives Yield, the only trait FillGxE appends. The trait of the mega-environments is
    // compared as well as their entries, so emptying it alone is enough to make the pipelines
    // unequal.
    ExpectEachChangeMakesPipelinesUnequal<P>(
        filled,
        {
            {"trait flag", [](P& p) { p.traits.GetFirst()->SetActive(false); }},
            {"genotype factor", [](P& p) { p.genotypes.SetName("G"); }},
            {"environment factor", [](P& p) { p.environments.SetEnvironmentFactor("Site"); }},
            {"environment flag", [](P& p) { p.environments.SetActive("E2", false); }},
            {"mega-environment flag", [](P& p) { p.megaEnvironments.SetSingleActive("@Generate", true); }},
            {"mega-environment added", [](P& p) { p.megaEnvironments.Add(CMegaEnvironment("M2", false)); }},
            {"mega-environment trait", [](P& p) { p.megaEnvironments.SetTrait(""); }},
            {"summary imported", [](P& p) { p.SetSummaryImported(true); }},
            {"node added", [](P& p) { p.AddNode(CGxEReportNode()); }},
        });
}

TEST_F(PipelineTest, SEQTLChangesThatMakePipelinesUnequal)
{
    CSEQTLPipeline filled;
    FillSEQTL(filled);
    using P = CSEQTLPipeline;
    // Population type and generations change one at a time, so each must take part in equality by
    // itself: RIL with 7 generations differs from RIL with 6.
    ExpectEachChangeMakesPipelinesUnequal<P>(
        filled,
        {
            {"trait added", [](P& p) { p.traits.Append("Height", true); }},
            {"genotype factor", [](P& p) { p.genotypes.SetName("Line"); }},
            {"population type", [](P& p) { p.population.SetType(CQTLPopulation::eF2); }},
            {"generations", [](P& p) { p.population.SetGenerations(7); }},
            {"environment", [](P& p) { p.environments.Clear(); }},
            {"QTL save name", [](P& p) { p.SetQTLSaveName(""); }},
            {"marker data loaded", [](P& p) { p.SetMarkerDataLoaded(false); }},
            {"node added", [](P& p) { p.AddNode(CQTLScanNode()); }},
        });
}

TEST_F(PipelineTest, ClonesAreEqualAndIndependent)
{
    CSEAPipeline sea;
    FillSEA(sea);
    CGxEPipeline gxe;
    FillGxE(gxe);
    CSEQTLPipeline seqtl;
    FillSEQTL(seqtl);
    CPipeline plain;
    plain.AddNode(CImportNode());

    // The element type is spelled out because the four addresses have different pointer types,
    // from which a braced list cannot deduce a common one.
    for (const CPipeline* original : std::initializer_list<const CPipeline*>{&sea, &gxe, &seqtl, &plain})
    {
        std::unique_ptr<CPipeline> clone = original->Clone();
        // On a dereferenced base pointer typeid gives the run-time class, so a typed pipeline
        // cloned as a plain one is caught here.
        EXPECT_EQ(typeid(*clone), typeid(*original));
        EXPECT_TRUE(Equal(*clone, *original));
        EXPECT_TRUE(Equal(*original, *clone));
        // Asserted so that the loop below never asks one side for a node that only the other has.
        ASSERT_EQ(clone->GetNodeCount(), original->GetNodeCount());
        for (std::int32_t i = 0; i < clone->GetNodeCount(); ++i)
            EXPECT_NE(clone->GetNode(i), original->GetNode(i)) << "a node is shared, not cloned";
        // If the clone shared the node list with its original, the added node would appear in both
        // and they would stay equal.
        clone->AddNode(CQTLReportNode());
        EXPECT_FALSE(Equal(*clone, *original));
    }

    std::unique_ptr<CPipeline> seaClone = sea.Clone();
    auto& seaCopy = static_cast<CSEAPipeline&>(*seaClone);
    // Separate nodes do not prove that the other parts are separate, so these lists are emptied in
    // the clone and counted in the original, which must keep the two traits and one covariate from
    // FillSEA.
    seaCopy.traits.Clear();
    seaCopy.covariates.Clear();
    EXPECT_EQ(sea.traits.GetCount(), 2);
    EXPECT_EQ(sea.covariates.GetCount(), 1);
}

TEST_F(PipelineTest, QAReportPathTakesNoPartInCopyOrEquality)
{
    CSEAPipeline a;
    FillSEA(a);
    a.SetQAReportPath("/out/QAReport.html");
    // Made by the copy constructor, which leaves the report path empty. The two objects then hold
    // different paths and must still compare equal.
    const CSEAPipeline copy(a);
    EXPECT_EQ(copy.GetQAReportPath(), "");
    EXPECT_TRUE(Equal(copy, a));
}

TEST_F(PipelineTest, DifferentClassesAreUnequal)
{
    CSEAPipeline sea;
    CGxEPipeline gxe;
    CSEQTLPipeline seqtl;
    CPipeline plain;
    // All four get the same node, so the inequalities below come from the classes and not from the
    // node lists.
    for (CPipeline* pipeline : std::initializer_list<CPipeline*>{&sea, &gxe, &seqtl, &plain})
        pipeline->AddNode(CAMMINode());

    EXPECT_FALSE(Equal(sea, gxe));
    EXPECT_FALSE(Equal(gxe, sea));
    EXPECT_FALSE(Equal(seqtl, sea));
    EXPECT_FALSE(Equal(gxe, seqtl));
    // The plain pipeline compares nodes only; the typed one asks the plain one for a typed
    // comparison, which it never gives.
    EXPECT_TRUE(Equal(plain, sea));
    EXPECT_FALSE(Equal(sea, plain));
    EXPECT_TRUE(Equal(sea, sea));
}

TEST_F(PipelineTest, NodesAreComparedByClassAndOrder)
{
    // The first two pipelines hold the same node classes in the same order with different fields
    // and count as equal; the third holds them swapped and does not. Editing the fields of such a
    // node therefore leaves pipelines equal.
    CPipeline ab;
    ab.AddNode(CAMMINode("G", "E", CMegaEnvironments()));
    ab.AddNode(CBiplotNode());
    CPipeline abOtherFields;
    abOtherFields.AddNode(CAMMINode());
    abOtherFields.AddNode(CBiplotNode("X", "Y", CMegaEnvironments()));
    CPipeline ba;
    ba.AddNode(CBiplotNode());
    ba.AddNode(CAMMINode());
    EXPECT_TRUE(Equal(ab, abOtherFields));
    EXPECT_FALSE(Equal(ab, ba));
}

TEST_F(PipelineTest, GetNodeOutsideTheList)
{
    CPipeline pipeline;
    // Valid indexes run from 0 to GetNodeCount() - 1. An empty pipeline has none, and with one
    // node both -1 and 1 give a null pointer.
    EXPECT_EQ(pipeline.GetNode(0), nullptr);
    pipeline.AddNode(CImportNode());
    EXPECT_NE(pipeline.GetNode(0), nullptr);
    EXPECT_EQ(pipeline.GetNode(-1), nullptr);
    EXPECT_EQ(pipeline.GetNode(pipeline.GetNodeCount()), nullptr);
}

TEST_F(PipelineTest, PipelinesOwnClonesAndDeleteThem)
{
    // The counter outlives single tests, so an instance left alive elsewhere would shift the
    // counts below.
    ASSERT_EQ(CCountedNode::live, 0);
    {
        auto node = std::make_unique<CCountedNode>();
        CSEAPipeline pipeline;
        pipeline.AddNode(*node);
        pipeline.AddNode(*node);
        // One original and two clones: adding the same node twice stores two separate copies.
        EXPECT_EQ(CCountedNode::live, 3);
        // Deleting the caller's node must not touch the copies in the pipeline, so the count falls
        // from 3 to 2.
        node.reset();
        EXPECT_EQ(pipeline.GetNodeCount(), 2);
        EXPECT_EQ(CCountedNode::live, 2);

        // Cloning the pipeline clones both its nodes, 2 + 2 = 4, and deleting that clone brings
        // the count back to 2.
        std::unique_ptr<CPipeline> clone = pipeline.Clone();
        EXPECT_EQ(CCountedNode::live, 4);
        clone.reset();
        EXPECT_EQ(CCountedNode::live, 2);
    }
    // Leaving the block destroyed the pipeline and, with it, its last two nodes.
    EXPECT_EQ(CCountedNode::live, 0);

    // Pipelines holding nodes of every class, deleted through the base.
    std::unique_ptr<CPipeline> pipeline = std::make_unique<CGxEPipeline>();
    for (const NodeSample& sample : AllNodeSamples())
        pipeline->AddNode(*sample.make());
    // One node for each sample, so this number has to follow when the list of samples grows.
    EXPECT_EQ(pipeline->GetNodeCount(), 18);
    std::unique_ptr<CPipeline> copy = pipeline->Clone();
    // Deleted before the copy is used, so the copy cannot be leaning on nodes of the pipeline it
    // came from.
    pipeline.reset();
    EXPECT_EQ(copy->GetNodeCount(), 18);
}

TEST_F(PipelineTest, AddDefaultNodeMakesOnlyTheQTLExportNode)
{
    CSEQTLPipeline pipeline;
    // Includes 10 and 12, the neighbours of the one kind that works, and a negative number; all
    // are passed over silently.
    for (const std::int32_t kind : {0, 10, 12, -1})
        pipeline.AddDefaultNode(kind);
    EXPECT_EQ(pipeline.GetNodeCount(), 0);
    pipeline.AddDefaultNode(11);
    ASSERT_EQ(pipeline.GetNodeCount(), 1);
    const auto* node = dynamic_cast<const CExportQTLResultsNode*>(pipeline.GetNode(0));
    // The class is settled before the node is used, since a null pointer here would be
    // dereferenced below.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsOpenAllowed());
    EXPECT_FALSE(node->GetExportOptions().exportFlapjack);
}

TEST_F(PipelineTest, SEAUsedColumnNames)
{
    CSEAPipeline pipeline;
    // The entry factor repeats the genotype factor, and the name is listed once. The result puts
    // the tester before the line, the reverse of the argument order.
    pipeline.genotypes = CGenotypes("Geno", "Geno", "Line", "Tester");
    pipeline.design =
        CDesign(CDesign::eResolvableRowColumn, "Rep", "Blk", "Row", "Col", "RowPos", "ColPos", "Plot");
    pipeline.environments = CEnvironments("Trial", "Env");
    pipeline.traits.Append("Yield", true);
    // A trait with an empty name is left out of the list.
    pipeline.traits.Append("", true);
    pipeline.traits.Append("Stand", false);
    // Stand is now both a trait and a covariate but appears once. Moisture is inactive and is
    // listed all the same, so the list is not limited to active covariates.
    pipeline.covariates.Add(CCovariate("Stand", true));
    pipeline.covariates.Add(CCovariate("Moisture", false));
    EXPECT_THAT(pipeline.GetUsedColumnNames(),
                ElementsAre("Geno", "Blk", "Rep", "Row", "Col", "RowPos", "ColPos", "Plot", "Tester", "Line",
                            "Env", "Trial", "Yield", "Stand", "Moisture"));

    // An entry factor of its own is listed after the design factors; with no genotype factor
    // it is listed too.
    pipeline.genotypes = CGenotypes("Geno", "Entry", "", "");
    // The parts other than the genotype factors are emptied so that the expected lists show those
    // factors alone.
    pipeline.design = CDesign();
    pipeline.environments = CEnvironments();
    pipeline.traits.Clear();
    pipeline.covariates.Clear();
    EXPECT_THAT(pipeline.GetUsedColumnNames(), ElementsAre("Geno", "Entry"));
    pipeline.genotypes = CGenotypes("", "Entry", "", "");
    EXPECT_THAT(pipeline.GetUsedColumnNames(), ElementsAre("Entry"));
}

TEST_F(PipelineTest, SEQTLUsedColumnNamesAndPhenotypicData)
{
    CSEQTLPipeline pipeline;
    // Data count as loaded once there is a genotype factor and a trait with a name: the trait ""
    // is not enough, "Yield" turns the answer to true, and removing the genotype factor turns it
    // back.
    EXPECT_FALSE(pipeline.IsPhenotypicDataLoaded());
    pipeline.genotypes.SetName("Geno");
    pipeline.environments.SetEnvironmentFactor("Env");
    pipeline.traits.Append("", true);
    EXPECT_FALSE(pipeline.IsPhenotypicDataLoaded());
    pipeline.traits.Append("Yield", true);
    EXPECT_TRUE(pipeline.IsPhenotypicDataLoaded());
    EXPECT_THAT(pipeline.GetUsedColumnNames(), ElementsAre("Geno", "Env", "Yield"));
    pipeline.genotypes.SetName("");
    EXPECT_FALSE(pipeline.IsPhenotypicDataLoaded());
}

TEST_F(PipelineTest, ClearDataKeepsWhatIsNotData)
{
    CSEAPipeline sea;
    FillSEA(sea);
    // Clearing empties the lists and the factor names of the design and genotypes, but keeps the
    // design type, the environment factor, the export file name and the nodes.
    sea.ClearData();
    EXPECT_EQ(sea.genotypes, CGenotypes());
    EXPECT_EQ(sea.design.GetType(), CDesign::eResolvableIncompleteBlock);
    EXPECT_THAT(sea.design.GetFactorNames(), IsEmpty());
    EXPECT_TRUE(sea.traits.IsEmpty());
    EXPECT_TRUE(sea.environments.IsEmpty());
    EXPECT_EQ(sea.environments.GetEnvironmentFactor(), "Env");
    EXPECT_TRUE(sea.covariates.IsEmpty());
    EXPECT_EQ(sea.GetExportFileName(), "/out/means.csv");
    EXPECT_EQ(sea.GetNodeCount(), 3);

    CGxEPipeline gxe;
    FillGxE(gxe);
    gxe.ClearData();
    EXPECT_TRUE(gxe.traits.IsEmpty());
    EXPECT_TRUE(gxe.environments.IsEmpty());
    EXPECT_EQ(gxe.environments.GetEnvironmentFactor(), "Env");
    EXPECT_TRUE(gxe.megaEnvironments.IsEmpty());
    // The entries are gone while the trait they were made for stays, just as the environment
    // factor outlives the environments.
    EXPECT_EQ(gxe.megaEnvironments.GetTrait(), "Yield");

    CSEQTLPipeline seqtl;
    FillSEQTL(seqtl);
    seqtl.ClearData();
    EXPECT_TRUE(seqtl.traits.IsEmpty());
    EXPECT_TRUE(seqtl.environments.IsEmpty());
    EXPECT_EQ(seqtl.genotypes, CGenotypes());
    // The population, the save name and the marker data flag are not touched by clearing, so type
    // RIL and 6 generations are still there.
    EXPECT_EQ(seqtl.population, CQTLPopulation(CQTLPopulation::eRIL, 6));
    EXPECT_EQ(seqtl.GetQTLSaveName(), "_qtl_save");
    EXPECT_TRUE(seqtl.IsMarkerDataLoaded());
}
