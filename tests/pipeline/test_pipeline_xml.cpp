/*
 * Checks that analysis pipelines survive a trip through XML. Small builders make one filled
 * pipeline of each kind, WriteXml turns it into a Pipeline element, and CreatePipelineFromXml
 * builds a pipeline from such an element again. Module settings are not held by the pipeline but
 * in a shared table: writing takes them from there and reading puts them back, so tests set or
 * reset the table at chosen points between the two. Further tests fix the order of elements, what
 * is skipped or defaulted, the exact error messages, and the bytes of a saved project file.
 */
#include "core/xml_file.h"
#include "option_property_cases.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"
#include "tests/outside_programs.h"
#include "xml_test_support.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <typeinfo>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

// The settings table outlives a single test, and reading a pipeline changes it. Resetting on both
// sides keeps a test independent of what ran before it and leaves start values for what runs
// after.
class PipelineXmlTest : public ::testing::Test
{
protected:
    void SetUp() override { InitAnalysisOptions(); }
    void TearDown() override { InitAnalysisOptions(); }
};

// Mixes active with inactive traits, environments and covariates, and a filled with an empty
// environment field, so that a lost flag or field shows up in the comparison. The order of the
// AddNode calls is the order in which SingleEnvironmentElementOrder expects the nodes.
std::unique_ptr<CSEAPipeline> MakeSEA()
{
    auto pipeline = std::make_unique<CSEAPipeline>();
    pipeline->AddNode(CImportNode("/data/trial.csv", "", {}));
    pipeline->AddNode(CQualityControlTraitNode(1, "Geno", "Env", false, CMegaEnvironments()));
    pipeline->AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline->AddNode(CFieldTrialReportNode({"Yield"}, 1, "/out/E1.xlsx"));
    // Only the factors that the design type stores.
    pipeline->design =
        CDesign(CDesign::eResolvableRowColumn, "Rep", "", "Row", "Col", "RowPos", "ColPos", "Plot");
    pipeline->genotypes = CGenotypes("Geno", "Entry", "Line", "Tester");
    pipeline->traits.Append("Yield", true);
    pipeline->traits.Append("Height", false);
    pipeline->environments = CEnvironments("Trial", "Env");
    pipeline->environments.Add(CEnvironment("E1", "T1", true));
    pipeline->environments.Add(CEnvironment("E2", "", false));
    pipeline->covariates.Add(CCovariate("Stand", true));
    pipeline->covariates.Add(CCovariate("Moisture", false));
    return pipeline;
}

// Tests rely on the order of the nodes here: the variance-covariance node is the seventh one
// added, and NodeHeldSettingsTravelWithThePipelinesOwnNodes fetches it as GetNode(6). A node
// inserted before it shifts that index.
std::unique_ptr<CGxEPipeline> MakeGxE()
{
    auto pipeline = std::make_unique<CGxEPipeline>();
    CMegaEnvironments megas;
    megas.AddGenerate(false);
    megas.Add(CMegaEnvironment("M1", true));
    pipeline->AddNode(CMegaEnvironmentNode("Geno", CEnvironments(), {"Yield"}, megas));
    pipeline->AddNode(CSubsetDataForAnalysisNode("Geno", CEnvironments(), "M1"));
    pipeline->AddNode(CAMMINode("Geno", "Env", megas));
    pipeline->AddNode(CBiplotNode("Geno", "Env", megas));
    pipeline->AddNode(CFinlayWilkinsonNode("Geno", "Env", megas));
    pipeline->AddNode(CStabilityCoeffNode("Geno", "Env", megas));
    // The first argument is true because a fresh node writes AIC as false. With equal values, a
    // test could not tell the setting of this node from that of the module element.
    pipeline->AddNode(CVarCovarModellingNode(true, "Geno", "Env", megas));
    pipeline->AddNode(CGxEReportNode({"Yield"}, "Geno", "Env"));
    pipeline->genotypes = CGenotypes("Geno", "", "", "");
    pipeline->environments = CEnvironments("", "Env");
    pipeline->environments.Add(CEnvironment("E1", "", true));
    pipeline->environments.Add(CEnvironment("E2", "", false));
    pipeline->traits.Append("Yield", true);
    pipeline->traits.Append("Height", true);
    // The pipeline gets the same collection that its nodes were built with, so both describe the
    // same mega-environments.
    pipeline->megaEnvironments = megas;
    return pipeline;
}

std::unique_ptr<CSEQTLPipeline> MakeSEQTL()
{
    auto pipeline = std::make_unique<CSEQTLPipeline>();
    CExportQTLResultsNode exportNode;
    // Differs from the options of a fresh export node in openInFlapjack and decimalDot, so a
    // reader that fell back on a fresh node would be noticed.
    exportNode.GetExportOptions() = {.openInFlapjack = false, .decimalDot = true, .exportFlapjack = true};
    pipeline->AddNode(exportNode);
    pipeline->traits.Append("Yield", true);
    pipeline->genotypes = CGenotypes("Geno", "", "", "");
    pipeline->population = CQTLPopulation(CQTLPopulation::eRIL, 6);
    pipeline->environments = CEnvironments("", "Env");
    pipeline->environments.Add(CEnvironment("E1", "", true));
    return pipeline;
}

// Binary mode keeps line ends as they are on disk, which a byte comparison needs. A file that
// cannot be opened gives an empty string instead of an error, so callers have to check for that
// themselves.
std::string RawBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Well-formed for xmllint.
void ExpectWellFormed(const std::string& path)
{
    // ASSERT_TRUE leaves only this helper, not the calling test, which carries on with its next
    // statement. It also requires the helper to return void.
    ASSERT_TRUE(HaveProgram("/usr/bin/xmllint", "libxml2-utils"));
    // The single quotes keep a path with blanks together as one shell argument.
    const std::string command = "/usr/bin/xmllint --noout '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Takes direct children in document order and does not descend, so ElementsAre on the result
// checks order and completeness at one level.
std::vector<std::string> ChildNames(pugi::xml_node element)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : element.children())
        names.emplace_back(child.name());
    return names;
}

// The table as reading a pipeline of the kind leaves it: the changed settings of the kind's
// modules, the start values elsewhere.
AllOptions RestoredByKind(const std::string& kind)
{
    // Starts from a default AllOptions and copies over the groups that belong to the kind. A group
    // left out here is thereby expected to stay at its start values, which also catches a reader
    // that restores too much.
    const AllOptions changed = AllOptions::Changed();
    AllOptions expected;
    // Copied outside the branches because the three kinds all write a "Quality control phenotypes"
    // module.
    expected.qualityControlTrait = changed.qualityControlTrait;
    if (kind == "SEA")
    {
        expected.fieldTrialReport = changed.fieldTrialReport;
        expected.fieldTrialAnalysis = changed.fieldTrialAnalysis;
    }
    if (kind == "GXE")
    {
        expected.biplot = changed.biplot;
        expected.finlayWilkinson = changed.finlayWilkinson;
        expected.ammi = changed.ammi;
        expected.stabilityCoeff = changed.stabilityCoeff;
        expected.gxeReport = changed.gxeReport;
    }
    if (kind == "SEQTL")
    {
        expected.qualityControlMarker = changed.qualityControlMarker;
        expected.qtlScan = changed.qtlScan;
    }
    return expected;
}

} // namespace

// Runs the whole trip for each kind: build, change the settings, write, reset, read, compare, and
// write again.
TEST_F(PipelineXmlTest, EveryKindComesBackEqualWithTheSettingsOfItsModules)
{
    const TemporaryFolder folder;
    // The builders return different pointer types; std::function converts each result to a pointer
    // to the base class, so that one loop can serve them all.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<CPipeline>()>>> kinds = {
        {"SEA", MakeSEA}, {"GXE", MakeGxE}, {"SEQTL", MakeSEQTL}};
    for (const auto& [kind, make] : kinds)
    {
        SCOPED_TRACE(kind);
        const std::unique_ptr<CPipeline> pipeline = make();
        InitAnalysisOptions();
        // Has to come before WriteXml, which takes the module settings from the table at the
        // moment of writing.
        AllOptions::Changed().StoreInTable();
        pugi::xml_document document;
        pipeline->WriteXml(document);
        const std::string text = XmlDocumentText(document);

        // Clears the changed settings, so that those found after reading can only have come from
        // the XML.
        InitAnalysisOptions();
        // Guards the later comparison: if the table already matched the expected result at this
        // point, the check after reading would pass even if nothing were restored.
        ASSERT_FALSE(AllOptions::FromTable() == RestoredByKind(kind));
        pugi::xml_document reread;
        ASSERT_TRUE(reread.load_string(text.c_str()));
        // Reads from a document parsed anew from the text, not from the one in memory, so that
        // turning the tree into text is part of the test too.
        const std::unique_ptr<CPipeline> read = CreatePipelineFromXml(reread.first_child());
        // The dereferenced pointers give the dynamic types, so a plain CPipeline returned in place
        // of the right kind fails here.
        EXPECT_EQ(typeid(*read), typeid(*pipeline));
        EXPECT_TRUE(*read == *pipeline);
        EXPECT_TRUE(AllOptions::FromTable() == RestoredByKind(kind));

        // What was read writes the same document again.
        pugi::xml_document again;
        // The first text was written with the changed settings of all groups, this one with just
        // those that reading restored. Equal texts therefore also show that no changed setting of
        // a foreign module slipped into the document.
        read->WriteXml(again);
        EXPECT_EQ(XmlDocumentText(again), text);

        const std::string path = folder.PathOf(kind + ".xml");
        ASSERT_TRUE(SaveXmlFile(document, path));
        ExpectWellFormed(path);
    }
}

// Some settings belong to a node and not to the table. They have to come back through the node
// elements, whatever the table holds.
TEST_F(PipelineXmlTest, NodeHeldSettingsTravelWithThePipelinesOwnNodes)
{
    pugi::xml_document document;
    MakeGxE()->WriteXml(document);
    // WriteXml appends, so this pipeline becomes the next sibling of the first one in the same
    // document.
    MakeSEQTL()->WriteXml(document);
    const std::unique_ptr<CPipeline> gxe = CreatePipelineFromXml(document.first_child());
    const std::unique_ptr<CPipeline> qtl = CreatePipelineFromXml(document.first_child().next_sibling());

    // Casting to a reference throws if the node at this index has another type, so a changed node
    // order fails loudly.
    const auto& varCovar = dynamic_cast<const CVarCovarModellingNode&>(*gxe->GetNode(6));
    EXPECT_TRUE(varCovar.UsesAIC());
    // An ASSERT, because the next statement dereferences node 0.
    ASSERT_EQ(qtl->GetNodeCount(), 1);
    const auto& exportNode = dynamic_cast<const CExportQTLResultsNode&>(*qtl->GetNode(0));
    EXPECT_TRUE(
        exportNode.GetExportOptions() ==
        (CFlapjackExportOptions{.openInFlapjack = false, .decimalDot = true, .exportFlapjack = true}));
}

TEST_F(PipelineXmlTest, SingleEnvironmentElementOrder)
{
    pugi::xml_document document;
    MakeSEA()->WriteXml(document);
    const pugi::xml_node pipeline = document.first_child();
    EXPECT_EQ(std::string(pipeline.attribute("type").value()), "SEA");
    // The pipeline's own nodes come first, directly under the element, followed by the data and
    // then by the modules' settings. Four nodes were added, hence four PipelineNode elements.
    EXPECT_THAT(ChildNames(pipeline), ElementsAre("PipelineNode", "PipelineNode", "PipelineNode",
                                                  "PipelineNode", "DataConfiguration", "PipelineNodes"));
    EXPECT_THAT(NodeTypesOf(pipeline),
                ElementsAre("Import", "Quality control phenotypes", "Field trial analysis", "SEA Report"));
    EXPECT_THAT(ChildNames(pipeline.child("DataConfiguration")),
                ElementsAre("Environments", "Traits", "Covariates", "Design", "Genotypes"));
    // The modules have an order of their own, independent of the nodes above: the report stands
    // before the analysis, and Import does not appear.
    EXPECT_THAT(NodeTypesOf(pipeline.child("PipelineNodes")),
                ElementsAre("Quality control phenotypes", "SEA Report", "Field trial analysis"));
    EXPECT_FALSE(pipeline.attribute("exportfile")) << "no means file chosen, no attribute";

    std::unique_ptr<CSEAPipeline> chosen = MakeSEA();
    chosen->SetExportFileName("/out/means.csv");
    pugi::xml_document withChoice;
    chosen->WriteXml(withChoice);
    EXPECT_STREQ(withChoice.first_child().attribute("exportfile").value(), "/out/means.csv");
}

TEST_F(PipelineXmlTest, GxEElementOrder)
{
    pugi::xml_document document;
    MakeGxE()->WriteXml(document);
    const pugi::xml_node pipeline = document.first_child();
    EXPECT_EQ(std::string(pipeline.attribute("type").value()), "GXE");
    // The order differs from that of the SEA kind, which starts with Environments. Here
    // Environments follows Genotypes.
    EXPECT_THAT(ChildNames(pipeline.child("DataConfiguration")),
                ElementsAre("Traits", "Genotypes", "Environments", "MegaEnvironments"));
    EXPECT_THAT(NodeTypesOf(pipeline.child("PipelineNodes")),
                ElementsAre("Quality control phenotypes", "GGE biplot", "Finlay-Wilkinson", "AMMI",
                            "Stability coefficients", "Variance-covariance modelling", "GxE report"));
    // The module element of the variance-covariance modelling holds a fresh node's value.
    const pugi::xml_node varCovar =
        pipeline.child("PipelineNodes")
            .find_child_by_attribute("PipelineNode", "type", "Variance-covariance modelling");
    // The pipeline's own node was built with true, yet false stands here. A reader that took the
    // value from this element would lose the choice, which is why the node elements count.
    EXPECT_EQ(PropertiesOf(varCovar), (PropertyList{{"AIC", "false"}}));
}

TEST_F(PipelineXmlTest, QTLElementOrderAndItsExportNode)
{
    pugi::xml_document document;
    MakeSEQTL()->WriteXml(document);
    // A second pipeline without nodes or environments, to show that the outer structure of the
    // element does not depend on them.
    CSEQTLPipeline withoutNodes;
    withoutNodes.traits.Append("Yield", true);
    withoutNodes.genotypes = CGenotypes("Geno", "", "", "");
    withoutNodes.population = CQTLPopulation(CQTLPopulation::eF2, 0);
    withoutNodes.WriteXml(document);

    for (pugi::xml_node pipeline : document.children("Pipeline"))
    {
        EXPECT_EQ(std::string(pipeline.attribute("type").value()), "SEQTL");
        // Unlike the other kinds, no PipelineNode stands directly under the element, not even for
        // the pipeline that holds an export node. That node is written as the last module instead.
        EXPECT_THAT(ChildNames(pipeline), ElementsAre("DataConfiguration", "PipelineNodes"));
        EXPECT_THAT(ChildNames(pipeline.child("DataConfiguration")), ElementsAre("Phenotypic", "Genotypic"));
        EXPECT_THAT(NodeTypesOf(pipeline.child("PipelineNodes")),
                    ElementsAre("Quality control phenotypes", "Quality control marker data", "QTL detection",
                                "Export QTL analysis results"));
    }
    const pugi::xml_node first = document.first_child();
    EXPECT_THAT(ChildNames(first.child("DataConfiguration").child("Phenotypic")),
                ElementsAre("Traits", "Genotypes", "Environments"));
    EXPECT_THAT(ChildNames(first.child("DataConfiguration").child("Genotypic")), ElementsAre("Population"));

    // Without nodes, the pipeline reads back with the fresh export node that was written.
    const std::unique_ptr<CPipeline> read = CreatePipelineFromXml(first.next_sibling());
    // The written pipeline had no nodes, so this one does not come back equal to it: the export
    // module that is always listed turns into a node on reading.
    ASSERT_EQ(read->GetNodeCount(), 1);
    const auto& exportNode = dynamic_cast<const CExportQTLResultsNode&>(*read->GetNode(0));
    EXPECT_TRUE(
        exportNode.GetExportOptions() ==
        (CFlapjackExportOptions{.openInFlapjack = true, .decimalDot = false, .exportFlapjack = true}));
    EXPECT_TRUE(exportNode.IsOpenAllowed());
}

TEST_F(PipelineXmlTest, APlainPipelineHoldsItsNodesAlone)
{
    CPipeline plain;
    plain.AddNode(CAMMINode());
    plain.AddNode(CImportNode());
    pugi::xml_document document;
    plain.WriteXml(document);
    const pugi::xml_node element = document.first_child();
    // The missing type attribute is what makes the reader choose the base class below.
    EXPECT_FALSE(element.attribute("type"));
    EXPECT_THAT(NodeTypesOf(element), ElementsAre("AMMI", "Import"));
    EXPECT_THAT(ChildNames(element), ElementsAre("PipelineNode", "PipelineNode"));

    const std::unique_ptr<CPipeline> read = CreatePipelineFromXml(element);
    EXPECT_EQ(typeid(*read), typeid(CPipeline));
    EXPECT_TRUE(*read == plain);

    // A type that differs from a kind's only in case or blanks reads the nodes alone too.
    for (const char* type : {"sea", "SEA ", "Sea", "GxE", "seqtl", ""})
    {
        pugi::xml_document typed;
        const pugi::xml_node pipeline = Parse(typed, std::string("<Pipeline type=\"") + type +
                                                         "\"><PipelineNode type=\"AMMI\"><Property "
                                                         "name=\"Dimension\" value=\"4\"/></PipelineNode>"
                                                         "<DataConfiguration/></Pipeline>");
        const std::unique_ptr<CPipeline> nodesOnly = CreatePipelineFromXml(pipeline);
        EXPECT_EQ(typeid(*nodesOnly), typeid(CPipeline)) << type;
        EXPECT_EQ(nodesOnly->GetNodeCount(), 1) << type;
    }
}

TEST_F(PipelineXmlTest, ModuleElementsOfOtherKindsAreSkipped)
{
    // The module list mixes one element that belongs to this kind with three that do not, one of
    // them of an unknown type. The fitting one comes last, so reading has to get past the others
    // to reach it.
    const std::string xml =
        "<Pipeline type=\"SEA\"><PipelineNode type=\"Import\"/>"
        "<DataConfiguration><Environments name=\"Env\"><Environment name=\"E1\" "
        "active=\"true\"/></Environments>"
        "<Traits><Trait name=\"Yield\" active=\"true\"/></Traits><Design type=\"Row-column design\">"
        "<Rows name=\"R\"/><Columns name=\"C\"/></Design><Genotypes name=\"G\"/></DataConfiguration>"
        "<PipelineNodes><PipelineNode type=\"Import\"/><PipelineNode type=\"AMMI\"><Property "
        "name=\"Dimension\" "
        "value=\"4\"/></PipelineNode><PipelineNode type=\"Nonsense\"/><PipelineNode type=\"SEA Report\">"
        "<Property name=\"Number best\" value=\"3\"/></PipelineNode></PipelineNodes></Pipeline>";
    pugi::xml_document document;
    const std::unique_ptr<CPipeline> read = CreatePipelineFromXml(Parse(document, xml));
    const auto& sea = dynamic_cast<const CSEAPipeline&>(*read);
    // Just the Import directly under the pipeline becomes a node. The one inside PipelineNodes
    // adds none, otherwise the count would be 2.
    ASSERT_EQ(sea.GetNodeCount(), 1);
    EXPECT_NE(dynamic_cast<const CImportNode*>(sea.GetNode(0)), nullptr);
    // The Dimension of 4 in the XML is not taken over, since AMMI is no module of this kind.
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5)->Dimension, AMMIOptions().Dimension);
    EXPECT_EQ(FindAnalysisSettings<FieldTrialReportOptions>(8)->NumberBest, 3);
    // No "Covariates": an empty list.
    EXPECT_TRUE(sea.covariates.IsEmpty());
}

// Gives each pipeline some state beyond its data configuration, then shows which part of it the
// XML carries and which part starts afresh.
TEST_F(PipelineXmlTest, WhatTheElementDoesNotHoldComesBackWithItsDefaults)
{
    std::unique_ptr<CSEAPipeline> sea = MakeSEA();
    sea->SetExportFileName("/out/means.csv");
    sea->SetExportFormat(CSEAPipeline::kExportFormatCsv);
    sea->SetQAReportPath("/out/QAReport.html");
    std::unique_ptr<CGxEPipeline> gxe = MakeGxE();
    gxe->SetSummaryImported(true);
    gxe->megaEnvironments.SetTrait("Yield");
    std::unique_ptr<CSEQTLPipeline> qtl = MakeSEQTL();
    qtl->SetMarkerDataLoaded(true);
    qtl->SetQTLSaveName(CSEQTLPipeline::kQTLSaveName);

    pugi::xml_document document;
    sea->WriteXml(document);
    gxe->WriteXml(document);
    qtl->WriteXml(document);
    pugi::xml_node element = document.first_child();
    const CSEAPipeline seaRead(element);
    // The assignment yields the moved element, so each constructor gets the next sibling. The
    // order must match that of the WriteXml calls above.
    const CGxEPipeline gxeRead(element = element.next_sibling());
    const CSEQTLPipeline qtlRead(element = element.next_sibling());

    // The chosen means file is kept, with its format.
    EXPECT_EQ(seaRead.GetExportFileName(), "/out/means.csv");
    EXPECT_EQ(seaRead.GetExportFormat(), CSEAPipeline::kExportFormatCsv);
    EXPECT_EQ(seaRead.GetQAReportPath(), "");
    EXPECT_FALSE(gxeRead.IsSummaryImported());
    EXPECT_EQ(gxeRead.megaEnvironments.GetTrait(), "");
    EXPECT_FALSE(qtlRead.IsMarkerDataLoaded());
    EXPECT_EQ(qtlRead.GetQTLSaveName(), "");
    // Apart from those, the pipelines are those written.
    EXPECT_TRUE(gxeRead.traits == gxe->traits && gxeRead.environments == gxe->environments);
}

TEST_F(PipelineXmlTest, OptionalDataConfigurationParts)
{
    pugi::xml_document document;
    const CGxEPipeline gxe(
        Parse(document,
              "<Pipeline type=\"GXE\"><DataConfiguration><Traits><Trait name=\"Y\" active=\"true\"/></Traits>"
              "<Genotypes name=\"G\"/><Environments name=\"Env\"><Environment name=\"E1\" active=\"true\"/>"
              "</Environments></DataConfiguration></Pipeline>"));
    // MegaEnvironments may be absent for this kind and then gives an empty collection, while a
    // missing Environments is an error, as BadInputsGiveTheirMessages shows.
    EXPECT_TRUE(gxe.megaEnvironments.IsEmpty());

    // Leaves out Environments and generations, and puts an unknown element between the two known
    // ones, which must be passed over.
    const CSEQTLPipeline qtl(
        Parse(document, "<Pipeline type=\"SEQTL\"><DataConfiguration><Phenotypic><Traits><Trait name=\"Y\" "
                        "active=\"true\"/></Traits><Genotypes name=\"G\"/></Phenotypic><Other/><Genotypic>"
                        "<Population type=\"DH1\"/></Genotypic></DataConfiguration></Pipeline>"));
    ASSERT_EQ(qtl.environments.GetCount(), 1);
    // Without an Environments element the reader supplies one active environment under this fixed
    // name, and the environment factor stays empty.
    EXPECT_TRUE(qtl.environments.GetAll()[0] == CEnvironment("Single environment", "", true));
    EXPECT_EQ(qtl.environments.GetEnvironmentFactor(), "");
    EXPECT_TRUE(qtl.population == CQTLPopulation(CQTLPopulation::eDH1, 0));
    // Without a PipelineNodes element no export node is made, in contrast to a written pipeline,
    // which lists that module.
    EXPECT_EQ(qtl.GetNodeCount(), 0);
}

TEST_F(PipelineXmlTest, BadInputsGiveTheirMessages)
{
    const std::string environments =
        "<Environments name=\"Env\"><Environment name=\"E1\" active=\"true\"/></Environments>";
    const std::string traits = "<Traits><Trait name=\"Yield\" active=\"true\"/></Traits>";
    const std::string design =
        "<Design type=\"Row-column design\"><Rows name=\"R\"/><Columns name=\"C\"/></Design>";
    const std::string genotypes = "<Genotypes name=\"G\"/>";
    // Assembles an element in the order the writer uses, so that a case can spoil one part and
    // leave the others valid.
    const auto sea =
        [&](const std::string& nodes, const std::string& configuration, const std::string& modules)
    {
        return "<Pipeline type=\"SEA\">" + nodes + "<DataConfiguration>" + configuration +
               "</DataConfiguration>" + modules + "</Pipeline>";
    };
    const std::string seaConfiguration = environments + traits + design + genotypes;
    const auto qtl = [&](const std::string& configuration)
    {
        return "<Pipeline type=\"SEQTL\"><DataConfiguration>" + configuration +
               "</DataConfiguration></Pipeline>";
    };
    const std::string phenotypic = "<Phenotypic>" + traits + genotypes + "</Phenotypic>";
    // One letter and 32 digits make 33 characters, one more than the limit named in the message.
    // The characters themselves are allowed, so the length alone causes the error.
    const std::string longTrait = "T" + std::string(32, '1');

    struct Case
    {
        std::string xml;
        std::string message;
    };
    // Similar inputs can fail differently. A node without a type is an unknown type with an empty
    // name when it stands directly under the pipeline, but a missing attribute inside
    // PipelineNodes. A Genotypic placed before Phenotypic gives the same message as none at all,
    // so the order of the two matters. The integer ' 5' is refused because of its leading blank.
    const Case cases[] = {
        {sea("<PipelineNode type=\"Importx\"/>", seaConfiguration, ""), "Unknown PipelineNode type\nImportx"},
        {sea("<PipelineNode/>", seaConfiguration, ""), "Unknown PipelineNode type\n"},
        {sea("", environments + design + genotypes, ""),
         "Could not find 'Traits' child node on 'DataConfiguration' node"},
        {"<Pipeline type=\"SEA\"/>", "Could not find 'DataConfiguration' child node on 'Pipeline' node"},
        {sea("", environments + traits + "<Design type=\"x\"/>" + genotypes, ""), "Unknown Design Type 'x'"},
        {sea("", seaConfiguration,
             "<PipelineNodes><PipelineNode type=\"Field trial analysis\"><Property name=\"MaxCycle\" "
             "value=\" 5\"/>"
             "</PipelineNode></PipelineNodes>"),
         "'value' attribute value ' 5' is not an integer"},
        {sea("",
             environments + "<Traits><Trait name=\"" + longTrait + "\" active=\"true\"/></Traits>" + design +
                 genotypes,
             ""),
         "Illegal characters in trait data structure name: " + longTrait +
             "\n\nA name must start with a non-numeric character and can have at most 32 characters.\n"
             "It can include alpha-numeric characters plus the '_' and '%' characters."},
        {sea("", seaConfiguration, "<PipelineNodes/>"),
         "Could not find 'PipelineNode' child node on 'PipelineNodes' node"},
        {sea("", seaConfiguration, "<PipelineNodes><PipelineNode/></PipelineNodes>"),
         "Could not find 'type' attribute on 'PipelineNode' node"},
        {sea("", seaConfiguration, "<PipelineNodes><PipelineNode type=\"SEA Report\"/></PipelineNodes>"),
         "Could not find 'Property' child node on 'PipelineNode' node"},
        {"<Pipeline type=\"GXE\"><DataConfiguration>" + traits + genotypes +
             "</DataConfiguration></Pipeline>",
         "Could not find 'Environments' child node on 'DataConfiguration' node"},
        {qtl(traits + genotypes), "Could not find 'Phenotypic' child node on 'DataConfiguration' node"},
        {qtl(phenotypic), "Parent xml node is null"},
        {qtl("<Genotypic><Population type=\"F2\"/></Genotypic>" + phenotypic), "Parent xml node is null"},
        {qtl(phenotypic + "<Genotypic/>"), "Could not find 'Population' child node on 'Genotypic' node"},
        {qtl(phenotypic + "<Genotypic><Population type=\"RIL\" generations=\"six\"/></Genotypic>"),
         "'generations' attribute value 'six' is not an integer"},
    };
    for (const Case& c : cases)
    {
        pugi::xml_document document;
        const pugi::xml_node element = Parse(document, c.xml);
        // The whole text is compared, line breaks included, so rewording a message means changing
        // its case here. The XML is printed to show which case failed.
        EXPECT_EQ(MessageOf([&] { CreatePipelineFromXml(element); }), c.message) << c.xml;
    }
}

TEST_F(PipelineXmlTest, APipelineIsStoredOnlyOnceItsDesignOrPopulationIsChosen)
{
    CSEAPipeline sea;
    pugi::xml_document document;
    // A default-constructed design has no type that can be written, so WriteXml throws instead of
    // storing an element that could not be read back.
    EXPECT_EQ(MessageOf([&] { sea.WriteXml(document); }), "Unknown CDesign::EType");
    CSEQTLPipeline qtl;
    EXPECT_EQ(MessageOf([&] { qtl.WriteXml(document); }), "Unknown CQTLPopulation::EType '0'");
}

// Fixes the file format down to the byte, which the round trips cannot do: they would still pass
// if writer and reader changed together.
TEST_F(PipelineXmlTest, ASingleEnvironmentProjectFileMatchesItsGoldenFile)
{
    CSEAPipeline pipeline;
    pipeline.AddNode(CPhenotypicFieldTrialAnalysisNode());
    pipeline.environments = CEnvironments("", "Site");
    pipeline.environments.Add(CEnvironment("Wag2021", "", true));
    pipeline.traits.Append("Yield", true);
    pipeline.traits.Append("Height", false);
    pipeline.covariates.Add(CCovariate("Stand", true));
    pipeline.design = CDesign(CDesign::eResolvableIncompleteBlock, "Rep", "Block", "", "", "", "", "Plot");
    pipeline.genotypes = CGenotypes("Variety", "Entry", "", "");
    // The sort trait lives in the settings table, so it is set there and not on the pipeline. The
    // other settings have to be at their start values, which SetUp ensures, because the modules
    // write them into the file too.
    FindAnalysisSettings<FieldTrialReportOptions>(8)->SortTrait.Set("Yield");

    // The frame of a project file around the pipeline, as the project file writer forms it.
    pugi::xml_document document;
    pugi::xml_node project = document.append_child("MireltaProject");
    project.append_attribute("version").set_value("1.2");
    project.append_attribute("name").set_value("Wageningen trial");
    pipeline.WriteXml(project.append_child("Pipelines"));

    const TemporaryFolder folder;
    const std::string path = folder.PathOf("project.xml");
    ASSERT_TRUE(SaveXmlFile(document, path));
    const std::string golden = RawBytes(std::string(MIRELTA_FIXTURES_DIR) + "/pipeline/project_sea.xml");
    // A missing or unreadable golden file arrives as an empty string. Stopping here names that
    // cause instead of reporting a difference in content.
    ASSERT_FALSE(golden.empty());
    // Covers indentation, attribute order and line ends as well as content.
    EXPECT_EQ(RawBytes(path), golden);
    ExpectWellFormed(path);

    // The golden file reads back into the same pipeline and settings.
    InitAnalysisOptions();
    pugi::xml_document reread;
    // Loads the file just written, which has the same bytes as the golden file if the comparison
    // above held.
    ASSERT_TRUE(LoadXmlFile(reread, path));
    const std::unique_ptr<CPipeline> read =
        CreatePipelineFromXml(reread.child("MireltaProject").child("Pipelines").child("Pipeline"));
    EXPECT_TRUE(*read == pipeline);
    // The table was reset before loading, so this value can only come from the file.
    EXPECT_EQ(FindAnalysisSettings<FieldTrialReportOptions>(8)->SortTrait.Get(), "Yield");
}
