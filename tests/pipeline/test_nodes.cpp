/*
 * Checks how pipeline nodes compare, clone, share settings and keep their constructor arguments.
 * The class-wide tests loop over the objects made by AllNodeSamples, while the others build
 * particular nodes directly. Two kinds of state are kept apart here: a node's own fields, which a
 * clone copies and may then change by itself, and the analysis settings, which live in records
 * looked up by id and are reached by pointer from each configurable node. The fixture sets up
 * those records before each test body, because the settings tests read and write them.
 */
#include "node_samples.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <type_traits>
#include <typeinfo>

using ::testing::ElementsAre;

namespace
{
class NodeTest : public ::testing::Test
{
protected:
    // Runs before each test body, since the settings tests expect FindAnalysisOptions to find a
    // record for ids 0 to 9.
    void SetUp() override { InitAnalysisOptions(); }
};

// The settings pointer of a configurable node, or null for the other classes.
const void* SettingsOf(const CPipelineNode& node)
{
    // The casts go class by class and the result is an untyped pointer, so that addresses of
    // different settings types can be compared with each other. A new configurable class needs a
    // branch here as well as a row in the table of ConfigurableNodesShareTheirKindsRecord.
    if (auto* n = dynamic_cast<const CAMMINode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CBiplotNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CFinlayWilkinsonNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CStabilityCoeffNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CGxEReportNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CQualityControlTraitNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CPhenotypicFieldTrialAnalysisNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CFieldTrialReportNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CQTLScanNode*>(&node))
        return n->GetSettings();
    if (auto* n = dynamic_cast<const CQualityControlMarkerNode*>(&node))
        return n->GetSettings();
    return nullptr;
}
} // namespace

TEST_F(NodeTest, EqualityIsByClassOnly)
{
    const auto& samples = AllNodeSamples();
    // Stops the test when the sample list changes size, so adding a node class means adding a
    // sample and raising this count.
    ASSERT_EQ(samples.size(), 18u);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const auto node = samples[i].make();
        const auto clone = node->Clone();
        // typeid on a dereferenced polymorphic base gives the dynamic class, so a class that
        // inherits Clone from its parent without overriding it would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*node)) << samples[i].className;
        EXPECT_TRUE(*clone == *node) << samples[i].className;
        EXPECT_FALSE(*clone != *node) << samples[i].className;
        // Compares both orders of each pair, 18 * 17 = 306 checks, so an operator that is right in
        // one direction but not the other is noticed. It also requires that no two samples have
        // the same class.
        for (std::size_t j = 0; j < samples.size(); ++j)
        {
            if (i == j)
                continue;
            const auto other = samples[j].make();
            EXPECT_TRUE(*node != *other) << samples[i].className << " vs " << samples[j].className;
        }
    }
}

TEST_F(NodeTest, SameClassWithDifferentFieldsIsEqual)
{
    const CAMMINode filled("Geno", "Env", SampleMegaEnvironments());
    const CAMMINode empty;
    // The cast makes the left operand a plain CPipelineNode, so the comparison is the one made
    // when nodes are held through their base.
    EXPECT_TRUE(static_cast<const CPipelineNode&>(filled) == empty);
    EXPECT_TRUE(CQTLReportNode(1, false) == CQTLReportNode(9, true));
}

TEST_F(NodeTest, ConfigurableNodesShareTheirKindsRecord)
{
    struct Expected
    {
        const char* className;
        // Key for FindAnalysisOptions. It ties a class to one record, so renumbering the records
        // must be matched in this table.
        std::int32_t id;
    };
    const Expected configurable[] = {
        {"CQualityControlTraitNode", 0},
        {"CPhenotypicFieldTrialAnalysisNode", 1},
        {"CQTLScanNode", 2},
        {"CStabilityCoeffNode", 3},
        {"CFinlayWilkinsonNode", 4},
        {"CAMMINode", 5},
        {"CBiplotNode", 6},
        {"CGxEReportNode", 7},
        {"CFieldTrialReportNode", 8},
        {"CQualityControlMarkerNode", 9},
    };
    int configurableCount = 0;
    for (const NodeSample& sample : AllNodeSamples())
    {
        const auto node = sample.make();
        const void* settings = SettingsOf(*node);
        const std::string name = sample.className;
        const auto found = std::find_if(std::begin(configurable), std::end(configurable),
                                        [&](const Expected& e) { return name == e.className; });
        if (found == std::end(configurable))
        {
            // The 8 samples without a row, 18 less 10, must yield null.
            EXPECT_EQ(settings, nullptr) << name;
            continue;
        }
        ++configurableCount;
        const AnalysisOptionRecord* record = FindAnalysisOptions(found->id);
        // Has to be an ASSERT, because the next check dereferences the record.
        ASSERT_NE(record, nullptr);
        // The settings are a variant, so the lambda names const void* as its return type to give
        // std::visit one result type for all alternatives. Taking the alternative by reference
        // matters: the address must be that of the object inside the record, not of a copy.
        EXPECT_EQ(settings, std::visit([](const auto& s) -> const void* { return &s; }, record->settings))
            << name;
        // The temporary clone is gone after this statement, which does no harm, as the pointer is
        // compared and not dereferenced.
        EXPECT_EQ(SettingsOf(*node->Clone()), settings) << name;
    }
    // Catches a table row whose name matches no sample: the loop would never reach it, and the
    // count would stay at 9.
    EXPECT_EQ(configurableCount, 10);
}

TEST_F(NodeTest, ASettingChangedThroughOneNodeIsSeenByEveryNodeOfTheKind)
{
    const CAMMINode source("Geno", "Env", CMegaEnvironments());
    const auto clone = source.Clone();
    const CAMMINode another;
    // The node is const, yet its settings can be written, because they belong to the shared record
    // and not to the node. The write therefore shows up in the clone, in a node built separately
    // and in record 5, the id listed for CAMMINode above.
    source.GetSettings()->Scaling = eScalingGenotype;
    EXPECT_EQ(static_cast<const CAMMINode&>(*clone).GetSettings()->Scaling, eScalingGenotype);
    EXPECT_EQ(another.GetSettings()->Scaling, eScalingGenotype);
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5)->Scaling, eScalingGenotype);
}

TEST_F(NodeTest, CloneIsIndependentOfItsSource)
{
    CExportQTLResultsNode source("/opt/flapjack", "/out/traits.txt", "", 4, 6, false);
    auto clone = source.Clone();
    // The downcast relies on Clone returning the same class, which EqualityIsByClassOnly checks
    // for each sample.
    auto& copy = static_cast<CExportQTLResultsNode&>(*clone);
    // Each value set here differs from the source's, for example population type 4 against 1 and
    // generations 6 against 0, so a field shared by both objects would show up in the checks on
    // the source.
    copy.SetTraitsFile("/elsewhere/traits.txt");
    copy.SetFlapjackFolder("/usr/flapjack");
    copy.SetQTLFile("/out/qtl.txt");
    copy.SetOpenAllowed(true);
    copy.SetPopulationType(1);
    copy.SetGenerations(0);
    copy.GetExportOptions().decimalDot = true;

    EXPECT_EQ(source.GetTraitsFile(), "/out/traits.txt");
    EXPECT_EQ(source.GetFlapjackFolder(), "/opt/flapjack");
    EXPECT_EQ(source.GetQTLFile(), "");
    EXPECT_FALSE(source.IsOpenAllowed());
    EXPECT_EQ(source.GetPopulationType(), 4);
    EXPECT_EQ(source.GetGenerations(), 6);
    EXPECT_FALSE(source.GetExportOptions().decimalDot);
    EXPECT_EQ(copy.GetTraitsFile(), "/elsewhere/traits.txt");
    EXPECT_EQ(copy.GetQTLFile(), "/out/qtl.txt");

    // Setting a node's own string to itself keeps it.
    copy.SetTraitsFile(copy.GetTraitsFile());
    EXPECT_EQ(copy.GetTraitsFile(), "/elsewhere/traits.txt");
}

TEST_F(NodeTest, ExportQTLResultsDefaults)
{
    const CExportQTLResultsNode fresh;
    EXPECT_EQ(fresh.GetExportOptions(), CFlapjackExportOptions());
    EXPECT_TRUE(fresh.IsOpenAllowed());
    EXPECT_EQ(fresh.GetPopulationType(), 0);
    EXPECT_EQ(fresh.GetGenerations(), 0);

    // Passing false as the last argument changes IsOpenAllowed but leaves openInFlapjack true: the
    // permission is stored apart from the export options.
    const CExportQTLResultsNode forRun("/opt/fj", "/t.txt", "/q.txt", 2, 0, false);
    EXPECT_TRUE(forRun.GetExportOptions().openInFlapjack);
    EXPECT_FALSE(forRun.GetExportOptions().decimalDot);
    EXPECT_TRUE(forRun.GetExportOptions().exportFlapjack);
    EXPECT_FALSE(forRun.IsOpenAllowed());
}

TEST_F(NodeTest, ImportNodeForms)
{
    std::vector<CColumnSpec> columns;
    AppendColumnSpec(columns, "Geno", true);

    // Without factor names the constructor picks eColumns; the form with three factor names picks
    // eColumnsWithUnits.
    const CImportNode plain("/d.csv", "S", columns);
    EXPECT_EQ(plain.GetDataType(), CImportNode::eColumns);
    EXPECT_EQ(plain.GetEnvironmentFactor(), "");
    EXPECT_EQ(plain.GetTrialFactor(), "");
    EXPECT_EQ(plain.GetEntryFactor(), "");
    EXPECT_EQ(plain.GetColumns().size(), 1u);

    const CImportNode withUnits("/d.csv", "", columns, "Env", "Trial", "ENTRYNO");
    EXPECT_EQ(withUnits.GetDataType(), CImportNode::eColumnsWithUnits);
    EXPECT_EQ(withUnits.GetEnvironmentFactor(), "Env");
    EXPECT_EQ(withUnits.GetTrialFactor(), "Trial");
    EXPECT_EQ(withUnits.GetEntryFactor(), "ENTRYNO");

    const CImportNode store(CImportNode::eDataStore, "/p/Datastore.qsv", "", {}, "", "", "");
    // Compares with the bare number to pin the value of eDataStore, so reordering the enumerators
    // fails here.
    EXPECT_EQ(store.GetDataType(), 2);
    EXPECT_EQ(store.GetDataFileName(), "/p/Datastore.qsv");
}

TEST_F(NodeTest, ExportFieldTrialResultsStoresItsArgumentsInTheirFields)
{
    // Seven of the eight arguments are strings, so swapping two would still compile. Distinct
    // values make such a swap fail below.
    const CExportFieldTrialResultsNode node("/out/E1.csv", CGenotypes("Geno", "Entry", "Line", "Tester"),
                                            "E1", "/tvx/out.csv", "/tvx/summary.csv", "E1 instance", "Env",
                                            "T2,T3");
    EXPECT_EQ(node.GetOutputCsvPath(), "/out/E1.csv");
    EXPECT_EQ(node.GetEnvironmentName(), "E1");
    EXPECT_EQ(node.GetTvxOutputFile(), "/tvx/out.csv");
    EXPECT_EQ(node.GetSummaryFile(), "/tvx/summary.csv");
    EXPECT_EQ(node.GetTrialInstance(), "E1 instance");
    EXPECT_EQ(node.GetEnvironmentFactor(), "Env");
    EXPECT_EQ(node.GetExcludedTraits(), "T2,T3");
    EXPECT_EQ(node.GetGenotypes(), CGenotypes("Geno", "Entry", "Line", "Tester"));
    // No level is passed, so 5.0 comes from the constructor; the default constructor must agree.
    EXPECT_EQ(node.GetLsdLevel(), 5.0);
    EXPECT_EQ(CExportFieldTrialResultsNode().GetLsdLevel(), 5.0);
}

TEST_F(NodeTest, CopiesCarryRecordsDeeply)
{
    const CMegaEnvironmentNode node("Geno", SampleEnvironments(), {"Yield", "Height"},
                                    SampleMegaEnvironments());
    const auto clone = node.Clone();
    const auto& copy = static_cast<const CMegaEnvironmentNode&>(*clone);
    EXPECT_EQ(copy.GetEnvironments(), SampleEnvironments());
    EXPECT_EQ(copy.GetMegaEnvironments(), SampleMegaEnvironments());
    EXPECT_THAT(copy.GetTraitNames(), ElementsAre("Yield", "Height"));
    // Equal contents at a different address show that the clone holds its own container.
    EXPECT_NE(&copy.GetEnvironments(), &node.GetEnvironments());
}

// Pipelines delete their nodes through the base; the counting test of the pipelines checks
// that the class's own destructor runs.
static_assert(std::has_virtual_destructor_v<CPipelineNode>);
