/*
 * Tests how pipeline nodes turn into "PipelineNode" elements and back. Ten kinds keep their
 * settings in the shared option table, so a test changes the table, lets a node write, and can
 * read with a different node and still see the result there. Other kinds hold settings in the node
 * itself or have none, and are tested through the node that the factory returns. The remaining
 * tests fix the accepted value forms, the error messages and the choice of class by type name.
 * InitAnalysisOptions must run before nodes are made, which the fixture sees to.
 */
#include "node_samples.h"
#include "option_property_cases.h"
#include "pipeline/node_factory.h"
#include "pipeline/node_properties.h"
#include "xml_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <typeinfo>
#include <utility>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{

class NodeXmlTest : public ::testing::Test
{
protected:
    void SetUp() override { InitAnalysisOptions(); }
    // The settings outlive the nodes, so the table is also put back afterwards for tests that use
    // another fixture in the same program.
    void TearDown() override { InitAnalysisOptions(); }
};

// The "PipelineNode" element that a node writes, in a document of its own.
struct WrittenNode
{
    // Owns the memory behind element, which is only a handle, so the two are kept together. The
    // handle must not be used after the document is gone.
    pugi::xml_document document;
    pugi::xml_node element;
};

// Fills an object of the caller because an XML document cannot be copied. It takes the first
// child, so the document has to be empty on entry, or an older element would be picked up.
void Write(const CPipelineNode& node, WrittenNode& written)
{
    node.WriteXml(written.document);
    written.element = written.document.first_child();
}

PropertyList PropertiesWrittenBy(const CPipelineNode& node)
{
    WrittenNode written;
    Write(node, written);
    return PropertiesOf(written.element);
}

// Drops the order and keeps the first of two properties with the same name. Tests that care about
// order or repetition compare the PropertyList itself.
std::map<std::string, std::string> AsMap(const PropertyList& properties)
{
    return {properties.begin(), properties.end()};
}

// A "PipelineNode" element of the type with the given properties.
std::string NodeXml(const std::string& type, const PropertyList& properties)
{
    // The texts are pasted in without escaping, so names and values must not contain quotes, "<"
    // or "&".
    std::string xml = "<PipelineNode type=\"" + type + "\">";
    for (const auto& [name, value] : properties)
        xml += "<Property name=\"" + name + "\" value=\"" + value + "\"/>";
    return xml + "</PipelineNode>";
}

// For one configurable kind: every change of one setting shows in its own property and in no
// other; all properties are written in the listed order; and reading the element back into the
// start values restores every change.
template <class Node, class Options> void CheckKind(const std::vector<PropertyCase<Options>>& cases)
{
    SCOPED_TRACE(Node::kTypeName);
    const Node node;
    // Refers to the shared record, not to a copy inside the node. Assigning to it therefore
    // changes what this node writes, even though the node is const.
    Options& settings = *node.GetSettings();

    settings = Options();
    // The baseline for the single changes. Optional properties are missing from it while they are
    // at their start values.
    const std::map<std::string, std::string> atStart = AsMap(PropertiesWrittenBy(node));
    for (const PropertyCase<Options>& c : cases)
    {
        // Starts afresh each time, so that exactly one setting differs from the baseline and a
        // property that reacts to the wrong field shows up.
        settings = Options();
        c.change(settings);
        std::map<std::string, std::string> expected = atStart;
        // Replaces the baseline text or, for an optional property, adds an entry. For "Sort trait"
        // the map grows by one; for "Mean" only "true" turns into "false".
        expected[c.property] = c.written;
        EXPECT_EQ(AsMap(PropertiesWrittenBy(node)), expected) << c.property;
    }

    const Options changed = ChangedOptions(cases);
    // With every listed setting changed, the optional properties appear too, so the complete order
    // can be checked in one go.
    settings = changed;
    WrittenNode written;
    Write(node, written);
    EXPECT_EQ(std::string(written.element.name()), "PipelineNode");
    EXPECT_EQ(std::string(written.element.attribute("type").value()), Node::kTypeName);
    PropertyList expectedList;
    for (const PropertyCase<Options>& c : cases)
        expectedList.emplace_back(c.property, c.written);
    // Compares lists and not maps, so a wrong order, a repeated property or an extra one fails
    // here.
    EXPECT_EQ(PropertiesOf(written.element), expectedList);

    // Without this reset the final comparison would pass even if reading did nothing, because the
    // record would still hold the changed values.
    settings = Options();
    // A temporary node does the reading. What it reads lands in the shared record, so it is still
    // visible through settings after the node is gone.
    Node().ReadXml(written.element);
    EXPECT_TRUE(settings == changed);
}

} // namespace

TEST_F(NodeXmlTest, EveryConfigurableKindWritesAndReadsEachSettingUnderItsOwnProperty)
{
    // Only the node class is named; the record type follows from the list. A list for another
    // record would not compile, since the node's settings could not bind to it.
    CheckKind<CQualityControlTraitNode>(kQualityControlTraitCases);
    CheckKind<CPhenotypicFieldTrialAnalysisNode>(kFieldTrialAnalysisCases);
    CheckKind<CFieldTrialReportNode>(kFieldTrialReportCases);
    CheckKind<CAMMINode>(kAMMICases);
    CheckKind<CBiplotNode>(kBiplotCases);
    CheckKind<CFinlayWilkinsonNode>(kFinlayWilkinsonCases);
    CheckKind<CStabilityCoeffNode>(kStabilityCoeffCases);
    CheckKind<CGxEReportNode>(kGxEReportCases);
    CheckKind<CQualityControlMarkerNode>(kQualityControlMarkerCases);
    CheckKind<CQTLScanNode>(kQTLScanCases);
}

TEST_F(NodeXmlTest, OptionalPropertiesAreLeftOutAtTheirStartValues)
{
    // Start values: no threshold value (-1), no genotype subset (-1), empty texts.
    const auto names = [](const PropertyList& properties)
    {
        std::vector<std::string> result;
        for (const auto& property : properties)
            result.push_back(property.first);
        return result;
    };
    // The property must be missing altogether, not present with "-1". Otherwise a file would carry
    // a value the user never chose.
    EXPECT_THAT(names(PropertiesWrittenBy(CQTLScanNode())),
                ::testing::Not(::testing::Contains("Threshold value")));
    const std::vector<std::string> marker = names(PropertiesWrittenBy(CQualityControlMarkerNode()));
    for (const char* absent : {"Subset lower", "Subset upper", "Subset groups"})
        EXPECT_THAT(marker, ::testing::Not(::testing::Contains(absent)));
    EXPECT_THAT(names(PropertiesWrittenBy(CFieldTrialReportNode())),
                ::testing::Not(::testing::Contains("Sort trait")));
    EXPECT_THAT(names(PropertiesWrittenBy(CGxEReportNode())),
                ::testing::Not(::testing::Contains("Sort trait")));
}

TEST_F(NodeXmlTest, ValueFormsOnWriting)
{
    // The node is a temporary, but the reference stays valid because it leads to the table and not
    // into the node.
    AMMIOptions& ammi = *CAMMINode().GetSettings();
    // A flag counts as on for any value other than 0, so 2 is written as "true" and not as a
    // number.
    ammi.AovTable = 2;
    // A code without a word of its own. The property is left out instead of being written with a
    // made-up value.
    ammi.Scaling = 3;
    const std::map<std::string, std::string> written = AsMap(PropertiesWrittenBy(CAMMINode()));
    EXPECT_EQ(written.at("AOV table"), "true");
    EXPECT_EQ(written.count("Scaling"), 0u);

    QTLScanOptions& qtl = *CQTLScanNode().GetSettings();
    struct Real
    {
        double value;
        const char* text;
    };
    // Reals are written with up to 12 significant digits and without trailing zeros: 5 gives "5",
    // and 1.0 / 3 stops after twelve threes. With fewer digits more would be lost, and with 17 the
    // value 0.1 would show its rounding error.
    for (const Real real : {Real{0.1, "0.1"}, Real{0.05, "0.05"}, Real{5, "5"}, Real{1000000, "1000000"},
                            Real{-1.5, "-1.5"}, Real{1.0 / 3, "0.333333333333"}})
    {
        qtl.ThresholdValue = real.value;
        EXPECT_EQ(AsMap(PropertiesWrittenBy(CQTLScanNode())).at("Threshold value"), real.text) << real.value;
    }
    for (const auto& [method, word] : {std::pair{0, "bonferroni"}, {1, "liji"}, {2, "user defined"}})
    {
        qtl.ThresholdMethod = method;
        EXPECT_EQ(AsMap(PropertiesWrittenBy(CQTLScanNode())).at("Threshold method"), word);
    }
    // One past the last known method. As with the scaling, an unknown code gives no property.
    qtl.ThresholdMethod = 3;
    EXPECT_EQ(AsMap(PropertiesWrittenBy(CQTLScanNode())).count("Threshold method"), 0u);

    // A linkage-group list with markup characters is escaped by the XML library.
    FindAnalysisSettings<QualityControlMarkerOptions>(9)->SubsetGroups.Set("1<2 & \"3\"");
    WrittenNode marker;
    Write(CQualityControlMarkerNode(), marker);
    std::ostringstream text;
    // The document is saved as text because reading the attribute through the library would give
    // the unescaped value and hide the escaping.
    marker.document.save(text);
    EXPECT_THAT(text.str(), ::testing::HasSubstr("value=\"1&lt;2 &amp; &quot;3&quot;\""));
}

TEST_F(NodeXmlTest, ValueFormsOnReading)
{
    struct Case
    {
        std::string type;
        std::string property;
        std::string value;
        // A function instead of a value, because the setting must be looked at after the element
        // has been read.
        std::function<double()> setting;
        double expected;
    };
    // These helpers look up the record at each call. The getters below capture them by reference,
    // which is fine as long as they are called within this test.
    auto stability = [] { return FindAnalysisSettings<StabilityCoeffOptions>(3); };
    auto qtl = [] { return FindAnalysisSettings<QTLScanOptions>(2); };
    auto ammi = [] { return FindAnalysisSettings<AMMIOptions>(5); };
    auto biplot = [] { return FindAnalysisSettings<BiplotOptions>(6); };
    auto report = [] { return FindAnalysisSettings<FieldTrialReportOptions>(8); };
    auto marker = [] { return FindAnalysisSettings<QualityControlMarkerOptions>(9); };
    const std::function<double()> sortOrder = [&] { return stability()->SortAscending; };
    const std::function<double()> thresholdValue = [&] { return qtl()->ThresholdValue; };
    const std::function<double()> thresholdMethod = [&] { return qtl()->ThresholdMethod; };
    const std::function<double()> ammiScaling = [&] { return ammi()->Scaling; };
    const std::function<double()> biplotScaling = [&] { return biplot()->Scaling; };
    const std::function<double()> lsd = [&] { return report()->LSDSignificance; };
    const std::function<double()> lower = [&] { return marker()->SubsetLower; };
    const std::function<double()> mapVertical = [&] { return marker()->MapVertical; };
    const std::function<double()> blues = [&] { return report()->BLUEs; };

    // The fallback differs by property. An unknown threshold word such as "Liji" gives 0, but an
    // empty one gives the start value 1. An unknown scaling gives the record's own start value, so
    // "Genotype" leads to 2 for AMMI and 1 for the biplot. Reals accept a leading number, so
    // "2.5e1x" is 25 and "abc" is 0.
    const Case cases[] = {
        // Flags are on only for the exact "on" word.
        {"Stability coefficients", "Sort order", "descending", sortOrder, 0},
        {"Stability coefficients", "Sort order", "Ascending", sortOrder, 0},
        {"Stability coefficients", "Sort order", "", sortOrder, 0},
        {"Quality control marker data", "Map direction", "Vertical", mapVertical, 0},
        {"SEA Report", "BLUEs", "True", blues, 0},
        {"SEA Report", "BLUEs", "1", blues, 0},
        // Reals: the number at the start of the text, 0 when there is none; an empty threshold
        // value means "not set".
        {"QTL detection", "Threshold value", "", thresholdValue, -1},
        {"QTL detection", "Threshold value", "abc", thresholdValue, 0},
        {"QTL detection", "Threshold value", "2.5e1x", thresholdValue, 25},
        {"SEA Report", "LSD significance", "", lsd, 0},
        {"SEA Report", "LSD significance", " 10", lsd, 10},
        // Codes.
        {"QTL detection", "Threshold method", "bonferroni", thresholdMethod, 0},
        {"QTL detection", "Threshold method", "liji", thresholdMethod, 1},
        {"QTL detection", "Threshold method", "user defined", thresholdMethod, 2},
        {"QTL detection", "Threshold method", "", thresholdMethod, 1},
        {"QTL detection", "Threshold method", "Liji", thresholdMethod, 0},
        {"AMMI", "Scaling", "environment", ammiScaling, 1},
        {"GGE biplot", "Scaling", "environment", biplotScaling, 1},
        {"AMMI", "Scaling", "Genotype", ammiScaling, 2},
        {"GGE biplot", "Scaling", "Genotype", biplotScaling, 1},
        {"AMMI", "Scaling", "", ammiScaling, 2},
        // Integers: an optional sign and digits.
        {"Quality control marker data", "Subset lower", "+7", lower, 7},
        {"Quality control marker data", "Subset lower", "-3", lower, -3},
        {"Quality control marker data", "Subset lower", "007", lower, 7},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a full reset, so a value read by an earlier case cannot make a
        // later one pass.
        InitAnalysisOptions();
        // Move the setting off the expected value first, so that the read is what makes it so.
        ammi()->Scaling = biplot()->Scaling = 0;
        // None of the known codes, so whatever code a case expects must have come from the read.
        qtl()->ThresholdMethod = -5;
        qtl()->ThresholdValue = 99;
        report()->LSDSignificance = 99;
        marker()->SubsetLower = 99;
        // The sort-order cases expect 0, so the flag is set to 1 beforehand; the same holds for
        // BLUEs below.
        stability()->SortAscending = 1;
        report()->BLUEs = 1;
        pugi::xml_document document;
        // The returned node is dropped at once, since the result to check is in the table.
        CreateNodeFromXml(Parse(document, NodeXml(c.type, {{c.property, c.value}})));
        EXPECT_EQ(c.setting(), c.expected) << c.type << " / " << c.property << " = '" << c.value << "'";
    }
}

TEST_F(NodeXmlTest, UnknownAndRepeatedProperties)
{
    // A snapshot of all ten records, so that a change to a record of another kind would be noticed
    // too.
    const AllOptions atStart = AllOptions::FromTable();
    pugi::xml_document document;
    // An unknown name is skipped without looking at its value.
    CreateNodeFromXml(Parse(document, "<PipelineNode type=\"AMMI\"><Property name=\"Colour\"/>"
                                      "<Property name=\"aov table\" value=\"false\"/></PipelineNode>"));
    // "Colour" has no value and still raises no error, because the name is checked first. "aov
    // table" differs from "AOV table" only in case and is just as unknown.
    EXPECT_TRUE(AllOptions::FromTable() == atStart);

    // The later of two values stays; other children than "Property" are ignored.
    CreateNodeFromXml(Parse(document, "<PipelineNode type=\"AMMI\"><Property name=\"Dimension\" value=\"4\"/>"
                                      "<Note/><Property name=\"Dimension\" value=\"9\"/></PipelineNode>"));
    // Properties are applied one after another, so 4 is stored first and then replaced by 9.
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5)->Dimension, 9);
}

TEST_F(NodeXmlTest, PropertyErrorsGiveTheirMessagesAndKeepWhatWasReadBefore)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    // One character over the limit for a sort trait. The subset groups have a higher limit and
    // need a text of their own.
    const std::string tooLong(200, 'x');
    // Integers are read strictly: " 5" and "1.0" are refused, while a real would accept " 10". A
    // number too large for the setting gets the same message as one that is no number. Element
    // names are case-sensitive, so a lone "property" child counts as no property at all. In
    // messages a control character appears as an escape, for example "\n", so the text stays on
    // one line.
    const Case cases[] = {
        {"<PipelineNode type=\"AMMI\"/>", "Could not find 'Property' child node on 'PipelineNode' node"},
        {"<PipelineNode type=\"AMMI\"><property name=\"Dimension\" value=\"4\"/></PipelineNode>",
         "Could not find 'Property' child node on 'PipelineNode' node"},
        {"<PipelineNode type=\"Variance-covariance modelling\"/>",
         "Could not find 'Property' child node on 'PipelineNode' node"},
        {"<PipelineNode type=\"Export QTL analysis results\"/>",
         "Could not find 'Property' child node on 'PipelineNode' node"},
        {"<PipelineNode type=\"AMMI\"><Property value=\"4\"/></PipelineNode>",
         "Could not find 'name' attribute on 'Property' node"},
        {"<PipelineNode type=\"AMMI\"><Property name=\"Dimension\"/></PipelineNode>",
         "Could not find 'value' attribute on 'Property' node"},
        {"<PipelineNode type=\"Field trial analysis\"><Property name=\"MaxCycle\" value=\" "
         "5\"/></PipelineNode>",
         "'value' attribute value ' 5' is not an integer"},
        {"<PipelineNode type=\"Field trial analysis\"><Property name=\"MaxCycle\" "
         "value=\"1.0\"/></PipelineNode>",
         "'value' attribute value '1.0' is not an integer"},
        {"<PipelineNode type=\"Field trial analysis\"><Property name=\"MaxCycle\" "
         "value=\"\"/></PipelineNode>",
         "'value' attribute value '' is not an integer"},
        {"<PipelineNode type=\"Field trial analysis\"><Property name=\"MaxCycle\" value=\"99999999999\"/>"
         "</PipelineNode>",
         "'value' attribute value '99999999999' is not an integer"},
        {"<PipelineNode type=\"SEA Report\"><Property name=\"Sort trait\" value=\"" + tooLong +
             "\"/></PipelineNode>",
         "The sort trait is longer than 199 characters."},
        {"<PipelineNode type=\"GxE report\"><Property name=\"Sort trait\" value=\"" + tooLong +
             "\"/></PipelineNode>",
         "The sort trait is longer than 199 characters."},
        {"<PipelineNode type=\"Quality control marker data\"><Property name=\"Subset groups\" value=\"" +
             std::string(1000, '1') + "\"/></PipelineNode>",
         "The subset groups is longer than 999 characters."},
        // Text properties reach scripts as names and lists: a control character (here written as a
        // character reference, which the XML reader turns into the character) is refused.
        {"<PipelineNode type=\"SEA Report\"><Property name=\"Sort trait\" "
         "value=\"Yield&#10;file.create('x')\"/></PipelineNode>",
         "The attribute 'value' of element 'Property' holds a control character: 'Yield\\nfile.create('x')'"},
        {"<PipelineNode type=\"GxE report\"><Property name=\"Sort trait\" "
         "value=\"Yield&#13;\"/></PipelineNode>",
         "The attribute 'value' of element 'Property' holds a control character: 'Yield\\r'"},
        {"<PipelineNode type=\"Quality control marker data\"><Property name=\"Subset groups\" "
         "value=\"1,&#9;2\"/></PipelineNode>",
         "The attribute 'value' of element 'Property' holds a control character: '1,\\t2'"},
    };
    for (const Case& c : cases)
    {
        // A new document for each case; the element is a handle into it and is used only within
        // the loop body.
        pugi::xml_document document;
        const pugi::xml_node element = Parse(document, c.xml);
        EXPECT_EQ(MessageOf([&] { CreateNodeFromXml(element); }), c.message) << c.xml;
    }

    // Texts that just fit are stored.
    pugi::xml_document fits;
    // The counterpart of the refusals above: a text exactly at the limit must be stored without
    // loss.
    CreateNodeFromXml(Parse(fits, NodeXml("SEA Report", {{"Sort trait", std::string(199, 'y')}})));
    EXPECT_EQ(FindAnalysisSettings<FieldTrialReportOptions>(8)->SortTrait.Get(), std::string(199, 'y'));

    pugi::xml_document document;
    // The error stands in the middle on purpose: Dimension comes before it and Y-dimension after
    // it.
    const pugi::xml_node element = Parse(
        document, "<PipelineNode type=\"AMMI\"><Property name=\"Dimension\" value=\"4\"/>"
                  "<Property name=\"X-dimension\" value=\"x\"/><Property name=\"Y-dimension\" value=\"8\"/>"
                  "</PipelineNode>");
    EXPECT_EQ(MessageOf([&] { CreateNodeFromXml(element); }),
              "'value' attribute value 'x' is not an integer");
    // Reading stores values as it goes and does not undo them on an error. Dimension is already 4,
    // and Y-dimension was never reached, so it keeps its start value of 2 and not 8.
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5)->Dimension, 4);
    EXPECT_EQ(FindAnalysisSettings<AMMIOptions>(5)->YDimension, AMMIOptions().YDimension);
}

TEST_F(NodeXmlTest, NodesThatKeepTheirSettingsInTheNode)
{
    // The first argument turns AIC on. This setting lives in the node, so two nodes can differ in
    // it, as the two checks below show.
    CVarCovarModellingNode aic(true, "Geno", "Env", CMegaEnvironments());
    EXPECT_EQ(PropertiesWrittenBy(aic), (PropertyList{{"AIC", "true"}}));
    EXPECT_EQ(PropertiesWrittenBy(CVarCovarModellingNode()), (PropertyList{{"AIC", "false"}}));
    WrittenNode written;
    Write(aic, written);
    const std::unique_ptr<CPipelineNode> read = CreateNodeFromXml(written.element);
    // Casting to a reference throws when the factory made another class, so this line checks the
    // class and the setting together.
    EXPECT_TRUE(dynamic_cast<const CVarCovarModellingNode&>(*read).UsesAIC());

    CExportQTLResultsNode exportNode;
    // The members must be named in the order of their declaration. That order differs from the
    // written one, where "Export Flapjack" comes first.
    exportNode.GetExportOptions() = {.openInFlapjack = false, .decimalDot = true, .exportFlapjack = true};
    EXPECT_EQ(
        PropertiesWrittenBy(exportNode),
        (PropertyList{{"Export Flapjack", "true"}, {"Open in Flapjack", "false"}, {"Decimal mark", "dot"}}));
    pugi::xml_document document;
    // Both values turn a flag off: "no" is not the word "true", and "language" selects the other
    // decimal mark than "dot".
    const std::unique_ptr<CPipelineNode> exportRead = CreateNodeFromXml(
        Parse(document, NodeXml("Export QTL analysis results",
                                {{"Decimal mark", "language"}, {"Export Flapjack", "no"}})));
    const auto& exportResult = dynamic_cast<const CExportQTLResultsNode&>(*exportRead);
    // "Open in Flapjack" is absent, so the factory's start value stays.
    EXPECT_TRUE(
        exportResult.GetExportOptions() ==
        (CFlapjackExportOptions{.openInFlapjack = true, .decimalDot = false, .exportFlapjack = false}));
    EXPECT_TRUE(exportResult.IsOpenAllowed());
}

TEST_F(NodeXmlTest, NodesWithoutSettingsWriteTheTypeAloneAndReadNothing)
{
    const AllOptions atStart = AllOptions::FromTable();
    // The six types whose nodes have no properties. For them an element without children is valid,
    // while other types report a missing "Property" child.
    for (const char* type : {"Import", "ExportFieldTrialResults", "ExportForQTLAnalysis", "Mega-environment",
                             "SubsetDataForAnalysis", "QTLReport"})
    {
        pugi::xml_document document;
        const std::unique_ptr<CPipelineNode> node =
            CreateNodeFromXml(Parse(document, "<PipelineNode type=\"" + std::string(type) + "\"/>"));
        WrittenNode written;
        Write(*node, written);
        // Compares the whole markup, so a stray child or a second attribute would fail.
        EXPECT_EQ(Markup(written.element), "<PipelineNode type=\"" + std::string(type) + "\"/>");
        // Even properties of other kinds are not read.
        CreateNodeFromXml(Parse(document, NodeXml(type, {{"Dimension", "x"}})));
    }
    // "Dimension" with the value "x" would be an error for an AMMI node. Here it is neither read
    // nor reported, and the table stays as it was.
    EXPECT_TRUE(AllOptions::FromTable() == atStart);
}

TEST_F(NodeXmlTest, TheFactoryMakesEachClassByItsExactTypeName)
{
    // Ties the type text of the XML to the class. Saved pipelines contain these texts, so changing
    // one would make older files unreadable.
    const std::map<std::string, std::string> classOfType = {
        {"AMMI", "CAMMINode"},
        {"GGE biplot", "CBiplotNode"},
        {"Finlay-Wilkinson", "CFinlayWilkinsonNode"},
        {"Stability coefficients", "CStabilityCoeffNode"},
        {"Variance-covariance modelling", "CVarCovarModellingNode"},
        {"GxE report", "CGxEReportNode"},
        {"Mega-environment", "CMegaEnvironmentNode"},
        {"SubsetDataForAnalysis", "CSubsetDataForAnalysisNode"},
        {"Quality control phenotypes", "CQualityControlTraitNode"},
        {"Field trial analysis", "CPhenotypicFieldTrialAnalysisNode"},
        {"SEA Report", "CFieldTrialReportNode"},
        {"Import", "CImportNode"},
        {"ExportFieldTrialResults", "CExportFieldTrialResultsNode"},
        {"ExportForQTLAnalysis", "CExportForQTLAnalysisNode"},
        {"QTL detection", "CQTLScanNode"},
        {"Quality control marker data", "CQualityControlMarkerNode"},
        {"QTLReport", "CQTLReportNode"},
        {"Export QTL analysis results", "CExportQTLResultsNode"},
    };
    // Keeps this map and the samples the same size, so a node class added to the samples must be
    // entered here as well.
    ASSERT_EQ(classOfType.size(), AllNodeSamples().size());
    for (const NodeSample& sample : AllNodeSamples())
    {
        const std::unique_ptr<CPipelineNode> node = sample.make();
        WrittenNode written;
        Write(*node, written);
        const std::string type = written.element.attribute("type").value();
        // Fatal, because the lookup in the next line would throw for a missing type and hide which
        // class wrote it.
        ASSERT_EQ(classOfType.count(type), 1u) << sample.className << " writes " << type;
        EXPECT_EQ(classOfType.at(type), sample.className);
        const std::unique_ptr<CPipelineNode> made = CreateNodeFromXml(written.element);
        // Goes the full way from node to element to node and compares the contents, while the next
        // line compares only the class.
        EXPECT_TRUE(*made == *node) << type;
        // Dereferencing inside typeid gives the class of the object itself. With the bare pointers
        // both sides would name the base class and always agree.
        EXPECT_EQ(typeid(*MakeNodeOfType(type)), typeid(*node)) << type;
    }
}

TEST_F(NodeXmlTest, TheFactoryRefusesOtherTypesAndChangesNothing)
{
    const AllOptions atStart = AllOptions::FromTable();
    // The refusal names the type on its second line, so the user sees which node it was.
    const std::pair<const char*, const char*> cases[] = {
        {"<PipelineNode type=\"ammi\"><Property name=\"Dimension\" value=\"4\"/></PipelineNode>", "ammi"},
        {"<PipelineNode type=\"AMMI \"><Property name=\"Dimension\" value=\"4\"/></PipelineNode>", "AMMI "},
        {"<PipelineNode type=\"SEA report\"/>", "SEA report"},
        {"<PipelineNode type=\"GGEbiplot\"/>", "GGEbiplot"},
        {"<PipelineNode type=\"\"/>", ""},
        {"<PipelineNode><Property name=\"Dimension\" value=\"4\"/></PipelineNode>", ""}};
    for (const auto& [xml, type] : cases)
    {
        pugi::xml_document document;
        const pugi::xml_node element = Parse(document, xml);
        EXPECT_EQ(MessageOf([&] { CreateNodeFromXml(element); }),
                  std::string("Unknown PipelineNode type\n") + type)
            << xml;
    }
    // Some of the refused elements carry a valid Dimension of 4. It must not reach the table, so
    // the type has to be settled before properties are read.
    EXPECT_TRUE(AllOptions::FromTable() == atStart);
    // The two factory functions report an unknown type differently: this one returns null, while
    // CreateNodeFromXml throws.
    EXPECT_EQ(MakeNodeOfType("Pipeline"), nullptr);
}

TEST_F(NodeXmlTest, WritePropertyFunctionsLeaveOutEmptyNamesAndValues)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("PipelineNode");
    // A property without a name could not be matched on reading, so nothing is written. An empty
    // name and a null pointer are treated alike.
    WritePropertyBool(element, "", true);
    WritePropertyInt(element, nullptr, 1);
    WritePropertyDouble(element, "", 1);
    // The name is valid here and the value is empty. For texts this means "not set", so the
    // property is left out.
    WritePropertyText(element, "Sort trait", "");
    WritePropertyText(element, "", "x");
    EXPECT_FALSE(element.first_child());
    // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit into
    // an int before the minus sign is applied.
    WritePropertyInt(element, "Number best", -2147483647 - 1);
    // A false flag is a value and not an empty one, so it is written.
    WritePropertyBool(element, "Sort", false);
    EXPECT_EQ(Markup(element), "<PipelineNode><Property name=\"Number best\" value=\"-2147483648\"/>"
                               "<Property name=\"Sort\" value=\"false\"/></PipelineNode>");
}
