/*
 * Checks how the records of a data configuration pass to and from XML: lists of environments,
 * traits, covariates and mega-environments, the genotype factors, the design and the QTL
 * population. Tests either build a record, write it below a node and compare the raw markup, or
 * parse a literal text, read a record from its first element and compare that with an expected
 * value. Refusals are compared by their exception text through MessageOf. The name rule is global
 * state that the validator and the readers share, so a test that needs another rule installs it
 * through ScopedNameRule.
 */
#include "core/covariates.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "core/qtl_population.h"
#include "core/structure_name.h"
#include "core/traits.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{

// The element's markup without indentation or line breaks.
std::string Markup(pugi::xml_node node)
{
    // The comparison is made on the exact string, so it also pins the order of the attributes: a
    // writer that swaps two of them fails its test although the XML means the same.
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The first element of a parsed text.
pugi::xml_node Parse(pugi::xml_document& document, const std::string& xml)
{
    // load_string discards what the document held before, so nodes from an earlier Parse on the
    // same document are dead after this call. The returned node is a handle into the document,
    // which the caller has to keep alive while it uses the node.
    const pugi::xml_parse_result result = document.load_string(xml.c_str());
    // A parse error is recorded as a failure but does not end the test, so the text and the
    // parser's reason appear beside whatever fails next.
    EXPECT_TRUE(result) << result.description() << " in " << xml;
    return document.first_child();
}

// Turns a refusal into text, so that one EXPECT_EQ checks both that the call threw and what it
// said. An exception outside the CHLCException family is not caught here and leaves the function.
template <class Function> std::string MessageOf(Function function)
{
    try
    {
        function();
    }
    catch (const CHLCException& exception)
    {
        return exception.what();
    }
    // Reached when nothing was thrown. A visible text, unlike an empty string, cannot be mistaken
    // for an exception with an empty message.
    return "(no exception)";
}

// Gives one string per environment in list order, with '-' before the label of an inactive one, so
// that ElementsAre checks order, label and state at once. An active E of trial T gives "E - T", an
// inactive E without a trial gives "-E".
std::vector<std::string> LabelsOf(const CEnvironments& environments)
{
    std::vector<std::string> labels;
    for (const CEnvironment& environment : environments.GetAll())
        labels.push_back((environment.IsActive() ? "" : "-") + environment.GetLabel());
    return labels;
}

// Follows the chain from GetFirst through GetNext until null, so an empty list gives an empty
// vector. The '-' mark is the one LabelsOf uses. Traits of equal name each get their own entry,
// which the test of repeats depends on.
std::vector<std::string> TraitsOf(const CTraits& traits)
{
    std::vector<std::string> names;
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        names.push_back((trait->IsActive() ? "" : "-") + trait->GetName());
    return names;
}

// A rule that stands in for the R engine: it accepts what the test says and words refusals by
// R's naming rule.
class CFixedNameRule final : public IStructureNameRule
{
public:
    explicit CFixedNameRule(bool accept) : m_accept(accept) {}
    // The name is ignored, so a test can show that the verdict comes from the installed rule and
    // not from the characters of the name.
    bool IsValidIdentifier(std::string_view) const override { return m_accept; }
    // With false here a refusal carries the text of kRRule instead of kEngineLanguageRule.
    bool IsQuarnel() const override { return false; }

private:
    bool m_accept;
};

// Installs a rule for the length of a test and puts the engine language's rule back after it.
class ScopedNameRule
{
public:
    // Only the rule's address is handed over, so the rule has to outlive this object. The tests
    // declare the rule first, because locals are destroyed in reverse order.
    explicit ScopedNameRule(const IStructureNameRule& rule) { SetStructureNameRule(&rule); }
    // The rule that was installed before is not remembered: with two nested scopes, the end of the
    // inner one would also end the outer one's rule.
    ~ScopedNameRule() { SetStructureNameRule(nullptr); }
    // A copy would run the destructor a second time and take the rule out while the first scope
    // still lasts.
    ScopedNameRule(const ScopedNameRule&) = delete;
    ScopedNameRule& operator=(const ScopedNameRule&) = delete;
};

// The longest name the engine language accepts. The round brackets matter: with braces the string
// would hold two characters, the one with code 32 and 'a'.
const std::string kName32(32, 'a');
// One 'T' and 32 digits make 33 characters. It starts with a letter and has no odd characters, so
// its length is the only reason to refuse it.
const std::string kName33 = "T" + std::string(32, '1');

// The tests compare this text character by character as the end of a refusal, after the offending
// name and an empty line.
const char* const kEngineLanguageRule =
    "A name must start with a non-numeric character and can have at most 32 characters.\n"
    "It can include alpha-numeric characters plus the '_' and '%' characters.";
// Differs from the text above in two points: it states no length limit, and it allows '.' where
// the other allows '%'.
const char* const kRRule = "A name must start with a non-numeric character.\n"
                           "It can include alpha-numeric characters plus the '_' and '.' characters.";

} // namespace

// Covers the edges of the identifier rule: which characters may come first, which may follow, and
// the length on both sides of the limit.
TEST(StructureNames, EngineLanguageIdentifiers)
{
    struct Case
    {
        std::string name;
        bool valid;
    };
    // '%' and '_' may stand first, a digit may not. 32 characters pass and 33 fail. The empty
    // name, a dot, a space, a hyphen and a non-ASCII letter are refused.
    const Case cases[] = {{"abc_1%", true}, {"%x", true},    {"_x", true}, {"Yield", true},
                          {kName32, true},  {"1abc", false}, {"", false},  {kName33, false},
                          {"a.b", false},   {"a b", false},  {"ä", false}, {"x-y", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsEngineLanguageIdentifier(c.name), c.valid) << c.name;
}

TEST(StructureNames, RefusalNamesTheDescriptionAndTheCurrentEnginesRule)
{
    // An empty name passes here although IsEngineLanguageIdentifier refuses it: the validator
    // takes it as no name given, which optional factors need.
    EXPECT_NO_THROW(ValidateStructureName("", "trait"));
    EXPECT_NO_THROW(ValidateStructureName(kName32, "trait"));
    // The second argument goes into the sentence as the description of what was named, and the
    // refused name follows the colon unchanged.
    EXPECT_EQ(MessageOf([] { ValidateStructureName("1abc", "genotype"); }),
              std::string("Illegal characters in genotype data structure name: 1abc\n\n") +
                  kEngineLanguageRule);

    // Declared outside the inner block, so it still exists when the scope object takes it out
    // again.
    const CFixedNameRule refuseAll(false);
    {
        const ScopedNameRule underR(refuseAll);
        // "x%" is valid in the engine language, so this refusal can only come from the installed
        // rule, and its wording follows that rule too.
        EXPECT_EQ(MessageOf([] { ValidateStructureName("x%", "trait"); }),
                  std::string("Illegal characters in trait data structure name: x%\n\n") + kRRule);
        // The empty name passes even under a rule that refuses everything.
        EXPECT_NO_THROW(ValidateStructureName("", "trait"));
    }
    // Uninstalling goes back to the engine language's rule.
    EXPECT_NO_THROW(ValidateStructureName("x%", "trait"));
}

// Writes one record of each kind below the same parent. Each WriteXml appends its own element, so
// the expected markup lists them in the order of the calls.
TEST(DataConfigurationXml, RecordsWriteTheirElements)
{
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("DataConfiguration");

    // The trial factor is empty, and the expected element has no trialname attribute: an empty
    // text is left out instead of being written as an empty attribute. The trial of E2 below is
    // treated the same way.
    CEnvironments environments("", "Env");
    environments.Add(CEnvironment("E1", "T1", true));
    environments.Add(CEnvironment("E2", "", false));
    environments.WriteXml(parent);
    CTraits traits;
    traits.Append("Yield", true);
    traits.Append("Height", false);
    traits.WriteXml(parent);
    CCovariates covariates;
    covariates.Add(CCovariate("Stand", false));
    covariates.WriteXml(parent);
    CGenotypes("Geno", "", "Line", "").WriteXml(parent);
    CMegaEnvironments megas;
    megas.Add(CMegaEnvironment("M1", true));
    // Added after M1 but expected before it in the markup, under the reserved name "@Generate".
    // The argument is its active state.
    megas.AddGenerate(false);
    // The trait is kept in memory only: the expected MegaEnvironments element has no trace of it,
    // and a list read back has an empty trait.
    megas.SetTrait("Yield");
    megas.WriteXml(parent);
    CQTLPopulation(CQTLPopulation::eRIL, 6).WriteXml(parent);
    // Given 6 generations like the RIL population above, but a BC1 population is written without
    // them.
    CQTLPopulation(CQTLPopulation::eBC1, 6).WriteXml(parent);

    EXPECT_EQ(Markup(parent),
              "<DataConfiguration>"
              "<Environments name=\"Env\">"
              "<Environment trial=\"T1\" name=\"E1\" active=\"true\"/>"
              "<Environment name=\"E2\" active=\"false\"/>"
              "</Environments>"
              "<Traits><Trait name=\"Yield\" active=\"true\"/><Trait name=\"Height\" active=\"false\"/>"
              "</Traits>"
              "<Covariates><Covariate name=\"Stand\" active=\"false\"/></Covariates>"
              "<Genotypes name=\"Geno\" line=\"Line\"/>"
              "<MegaEnvironments><MegaEnvironment name=\"@Generate\" active=\"false\"/>"
              "<MegaEnvironment name=\"M1\" active=\"true\"/></MegaEnvironments>"
              "<Population type=\"RIL\" generations=\"6\"/>"
              "<Population type=\"BC1\"/>"
              "</DataConfiguration>");
}

// A reader has to cope with a missing list element, since an empty list leaves none behind.
// Genotypes is a single record and not a list, so its element appears even when it has no
// attributes.
TEST(DataConfigurationXml, EmptyListsWriteNoElementButGenotypesAlwaysDo)
{
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("DataConfiguration");
    CTraits().WriteXml(parent);
    CCovariates().WriteXml(parent);
    // Both factor names are set, yet they are lost on writing because the list holds no
    // environment.
    CEnvironments("Trial", "Env").WriteXml(parent);
    CMegaEnvironments().WriteXml(parent);
    CGenotypes().WriteXml(parent);
    EXPECT_EQ(Markup(parent), "<DataConfiguration><Genotypes/></DataConfiguration>");
}

// Gives every design the full set of factors and checks that those foreign to its type are dropped
// on writing, so that the design read back equals one built without them.
TEST(DataConfigurationXml, EachDesignTypeWritesAndReadsOnlyItsFactors)
{
    struct Case
    {
        CDesign::EType type;
        const char* markup;
        // The design read back: the factors of the type only.
        CDesign read;
    };
    using D = CDesign;
    // The constructor takes replicates, blocks, rows, columns, row positions, column positions and
    // plot number, in that order, while the markup has the plot number before the positions. The
    // row-column design is the one type here without positions, although its resolvable form keeps
    // them. Incomplete block and P-rep designs keep the same factors and differ only in their
    // type.
    const Case cases[] = {
        {D::eRandomizedBlock,
         "<Design type=\"Randomized block design\"><Replicates name=\"Rep\"/>"
         "<PlotNo name=\"Plot\"/><RowPos name=\"RowPos\"/><ColPos name=\"ColPos\"/></Design>",
         D(D::eRandomizedBlock, "Rep", "", "", "", "RowPos", "ColPos", "Plot")},
        {D::eIncompleteBlock,
         "<Design type=\"Incomplete block design\"><Blocks name=\"Blk\"/>"
         "<PlotNo name=\"Plot\"/><RowPos name=\"RowPos\"/><ColPos name=\"ColPos\"/></Design>",
         D(D::eIncompleteBlock, "", "Blk", "", "", "RowPos", "ColPos", "Plot")},
        {D::eResolvableIncompleteBlock,
         "<Design type=\"Resolvable incomplete block design\"><Replicates name=\"Rep\"/><Blocks "
         "name=\"Blk\"/>"
         "<PlotNo name=\"Plot\"/><RowPos name=\"RowPos\"/><ColPos name=\"ColPos\"/></Design>",
         D(D::eResolvableIncompleteBlock, "Rep", "Blk", "", "", "RowPos", "ColPos", "Plot")},
        {D::eRowColumn,
         "<Design type=\"Row-column design\"><Rows name=\"Row\"/><Columns name=\"Col\"/>"
         "<PlotNo name=\"Plot\"/></Design>",
         D(D::eRowColumn, "", "", "Row", "Col", "", "", "Plot")},
        {D::eResolvableRowColumn,
         "<Design type=\"Resolvable row-column design\"><Replicates name=\"Rep\"/><Rows name=\"Row\"/>"
         "<Columns name=\"Col\"/><PlotNo name=\"Plot\"/><RowPos name=\"RowPos\"/><ColPos name=\"ColPos\"/>"
         "</Design>",
         D(D::eResolvableRowColumn, "Rep", "", "Row", "Col", "RowPos", "ColPos", "Plot")},
        {D::ePRep,
         "<Design type=\"P-rep design\"><Blocks name=\"Blk\"/><PlotNo name=\"Plot\"/>"
         "<RowPos name=\"RowPos\"/><ColPos name=\"ColPos\"/></Design>",
         D(D::ePRep, "", "Blk", "", "", "RowPos", "ColPos", "Plot")},
    };
    for (const Case& c : cases)
    {
        // All seven names are filled in, so a factor that slips into the wrong type shows up in
        // the markup.
        const CDesign full(c.type, "Rep", "Blk", "Row", "Col", "RowPos", "ColPos", "Plot");
        pugi::xml_document document;
        // The document itself serves as the parent node, which makes the Design element its first
        // child.
        full.WriteXml(document);
        EXPECT_EQ(Markup(document.first_child()), c.markup) << c.type;
        // Reads the element just written, so this checks the writer and the reader against each
        // other as well as against the table.
        EXPECT_TRUE(CDesign::ReadXml(document.first_child()) == c.read) << c.type;
    }
}

// Shows that the reader picks children by name: their order is free, and those that do not belong
// to the type are skipped without an error.
TEST(DataConfigurationXml, OptionalDesignFactorsAndForeignChildren)
{
    pugi::xml_document document;
    // A row-column design keeps no positions; a randomized block design no blocks; an optional
    // factor without "name" stays empty.
    const CDesign rowColumn = CDesign::ReadXml(
        Parse(document, "<Design type=\"Row-column design\"><Rows name=\"R\"/><Columns name=\"C\"/>"
                        "<RowPos name=\"X\"/><ColPos name=\"Y\"/><PlotNo/></Design>"));
    EXPECT_TRUE(rowColumn == CDesign(CDesign::eRowColumn, "", "", "R", "C", "", "", ""));
    const CDesign block = CDesign::ReadXml(Parse(
        document,
        "<Design type=\"Randomized block design\"><Blocks name=\"B\"/><Replicates name=\"R\"/></Design>"));
    // Blocks stands before Replicates in the text and is passed over. The plot number and the
    // positions are absent, so they come back empty.
    EXPECT_TRUE(block == CDesign(CDesign::eRandomizedBlock, "R", "", "", "", "", "", ""));

    // A design factor with an empty name is not written at all.
    pugi::xml_document written;
    // Only the optional plot number is empty here among the factors of this type, and no PlotNo
    // element is expected.
    CDesign(CDesign::eRowColumn, "", "", "R", "C", "", "", "").WriteXml(written);
    EXPECT_EQ(Markup(written.first_child()),
              "<Design type=\"Row-column design\"><Rows name=\"R\"/><Columns name=\"C\"/></Design>");
}

// The lists treat repeats differently: traits keep them, while covariates, environments and
// mega-environments keep the first and drop later ones. One document serves all the parses, so
// each result is checked before the next text replaces the nodes.
TEST(DataConfigurationXml, ReadersKeepOrDropRepeatsAsTheirListsDo)
{
    pugi::xml_document document;
    // Covers three more points: the order of attributes is free, the foreign child x is skipped,
    // and only the exact text "true" means active.
    const CTraits traits = CTraits::ReadXml(
        Parse(document, "<Traits><Trait active=\"true\" name=\"A\"/><x/><Trait name=\"A\" active=\"True\"/>"
                        "<Trait name=\"B\" active=\"1\"/></Traits>"));
    // The second A is kept as its own entry. "True" and "1" both count as inactive, hence the two
    // marks.
    EXPECT_THAT(TraitsOf(traits), ElementsAre("A", "-A", "-B"));

    const CCovariates covariates = CCovariates::ReadXml(
        Parse(document,
              "<Covariates><Covariate name=\"A\" active=\"true\"/><Covariate name=\"A\" active=\"false\"/>"
              "</Covariates>"));
    // A fatal check, because the next line takes item 0, which must exist.
    ASSERT_EQ(covariates.GetCount(), 1);
    // The first A was active and the dropped one was not, so this tells which of the two stayed.
    EXPECT_TRUE(covariates.GetItem(0).IsActive());
    // An empty Covariates element is accepted and gives an empty list, whereas an empty Traits or
    // Environments element is refused.
    EXPECT_EQ(CCovariates::ReadXml(Parse(document, "<Covariates/>")).GetCount(), 0);

    // Repeats are found by label, not by name. Environment E of trial T has the label "E - T", so
    // the second one, whose plain name is "E - T", counts as a repeat. The third is E without a
    // trial, which has another label and stays.
    const CEnvironments environments = CEnvironments::ReadXml(
        Parse(document, "<Environments trialname=\"Trial\" name=\"Env\"><Environment trial=\"T\" name=\"E\" "
                        "active=\"true\"/><Environment name=\"E - T\" active=\"false\"/>"
                        "<Environment name=\"E\" active=\"false\"/></Environments>"));
    EXPECT_EQ(environments.GetTrialFactor(), "Trial");
    EXPECT_EQ(environments.GetEnvironmentFactor(), "Env");
    EXPECT_THAT(LabelsOf(environments), ElementsAre("E - T", "-E"));

    const CMegaEnvironments megas = CMegaEnvironments::ReadXml(
        Parse(document, "<MegaEnvironments><MegaEnvironment name=\"M1\" active=\"true\"/>"
                        "<MegaEnvironment name=\"@Generate\" active=\"true\"/>"
                        "<MegaEnvironment name=\"M1\" active=\"false\"/></MegaEnvironments>"));
    // The generated entry comes first although the text has it second, and the later M1 has been
    // dropped.
    EXPECT_THAT(megas.GetNames(true), ElementsAre("@Generate", "M1"));
    // Item 1 is M1, and it still has the state of its first appearance.
    EXPECT_TRUE(megas.GetItem(1).IsActive());
    EXPECT_EQ(megas.GetTrait(), "");

    // Testers without lines take the genotype factor as their lines; named lines stay.
    const CGenotypes genotypes =
        CGenotypes::ReadXml(Parse(document, "<Genotypes tester=\"T\" name=\"G\" entry=\"E\"/>"));
    // The constructor takes name, entry, line and tester. No line is given in the text, so the
    // third value is "G", copied from the name.
    EXPECT_TRUE(genotypes == CGenotypes("G", "E", "G", "T"));
    EXPECT_TRUE(CGenotypes::ReadXml(Parse(document, "<Genotypes tester=\"T\" name=\"G\" line=\"L\"/>")) ==
                CGenotypes("G", "", "L", "T"));
    // Without a tester nothing is filled in, and the lines stay empty.
    EXPECT_TRUE(CGenotypes::ReadXml(Parse(document, "<Genotypes name=\"G\"/>")) ==
                CGenotypes("G", "", "", ""));
}

// Reads each type, compares it with the expected record and writes it again. Short forms are
// accepted on reading but are not written back.
TEST(DataConfigurationXml, PopulationTypesAndTheirShortForms)
{
    struct Case
    {
        const char* xml;
        CQTLPopulation expected;
        const char* writtenBack;
    };
    // "BC" becomes BC1 and "RI" becomes RIL. The generations of F2 are "x", which would be no
    // number, but they are ignored and give 0. For RIL they are read: "+7" gives 7, and the sign
    // is gone when it is written.
    const Case cases[] = {
        {"<Population type=\"F2\" generations=\"x\"/>",
         {CQTLPopulation::eF2, 0},
         "<Population type=\"F2\"/>"},
        {"<Population type=\"DH1\"/>", {CQTLPopulation::eDH1, 0}, "<Population type=\"DH1\"/>"},
        {"<Population type=\"BC\"/>", {CQTLPopulation::eBC1, 0}, "<Population type=\"BC1\"/>"},
        {"<Population type=\"RI\" generations=\"+7\"/>",
         {CQTLPopulation::eRIL, 7},
         "<Population type=\"RIL\" generations=\"7\"/>"},
        {"<Population type=\"CP\"/>", {CQTLPopulation::eCP, 0}, "<Population type=\"CP\"/>"},
        {"<Population type=\"AMP\"/>", {CQTLPopulation::eAMP, 0}, "<Population type=\"AMP\"/>"},
    };
    for (const Case& c : cases)
    {
        pugi::xml_document document;
        const CQTLPopulation population = CQTLPopulation::ReadXml(Parse(document, c.xml));
        EXPECT_TRUE(population == c.expected) << c.xml;
        pugi::xml_document written;
        population.WriteXml(written);
        EXPECT_EQ(Markup(written.first_child()), c.writtenBack);
    }
}

// A record whose type was never set, or has a value without a name, must fail loudly instead of
// leaving a half-written element in the file.
TEST(DataConfigurationXml, WritersRefuseADesignOrPopulationNotChosen)
{
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("DataConfiguration");
    EXPECT_EQ(MessageOf([&] { CDesign().WriteXml(parent); }), "Unknown CDesign::EType");
    // The message quotes the numeric value, which is 0 for a population built without arguments.
    EXPECT_EQ(MessageOf([&] { CQTLPopulation().WriteXml(parent); }), "Unknown CQTLPopulation::EType '0'");
    // The cast makes a value that the writer has no name for.
    EXPECT_EQ(MessageOf([&] { CQTLPopulation(static_cast<CQTLPopulation::EType>(7), 0).WriteXml(parent); }),
              "Unknown CQTLPopulation::EType '7'");
    // The three refusals left the parent without a child, so the type is checked before anything
    // is appended.
    EXPECT_FALSE(parent.first_child());
}

// Pairs each faulty text with the reader that must refuse it and the full message. The texts are
// otherwise well formed, so the refusal comes from the reader and not from the parser.
TEST(DataConfigurationXml, BadInputsGiveTheirMessages)
{
    using Reader = std::function<void(pugi::xml_node)>;
    // These wrappers throw away the record that was read and give the readers one common
    // signature, so that a single table can hold them.
    const Reader traits = [](pugi::xml_node e) { CTraits::ReadXml(e); };
    const Reader covariates = [](pugi::xml_node e) { CCovariates::ReadXml(e); };
    const Reader environments = [](pugi::xml_node e) { CEnvironments::ReadXml(e); };
    const Reader genotypes = [](pugi::xml_node e) { CGenotypes::ReadXml(e); };
    const Reader megas = [](pugi::xml_node e) { CMegaEnvironments::ReadXml(e); };
    const Reader design = [](pugi::xml_node e) { CDesign::ReadXml(e); };
    const Reader population = [](pugi::xml_node e) { CQTLPopulation::ReadXml(e); };
    // The end of every refusal of a name under the default rule: an empty line, then the rule.
    const std::string illegal = "\n\n" + std::string(kEngineLanguageRule);

    struct Case
    {
        std::string xml;
        Reader read;
        std::string message;
    };
    // Some rows fix an order or a wording. A trait name of 129 characters also breaks the
    // 32-character rule, yet gets the message about 128, so that limit is tested first. Types are
    // matched with their case: "ril" and "randomized block design" are unknown. Blocks are called
    // "sub-blocks" in an incomplete block design but "blocks" in a P-rep design. Generations of "
    // 5" are refused for the leading space. A missing required child is named together with its
    // parent.
    const Case cases[] = {
        {"<Traits/>", traits, "Could not find 'Trait' child node on 'Traits' node"},
        {"<Traits><Trait active=\"true\"/></Traits>", traits,
         "Could not find 'name' attribute on 'Trait' node"},
        {"<Traits><Trait name=\"A\"/></Traits>", traits, "Could not find 'active' attribute on 'Trait' node"},
        {"<Traits><Trait name=\"" + kName33 + "\" active=\"true\"/></Traits>", traits,
         "Illegal characters in trait data structure name: " + kName33 + illegal},
        {"<Traits><Trait name=\"" + std::string(129, 'a') + "\" active=\"true\"/></Traits>", traits,
         "The trait name is longer than 128 characters."},
        {"<Covariates><Covariate name=\"A\"/></Covariates>", covariates,
         "Could not find 'active' attribute on 'Covariate' node"},
        {"<Environments name=\"Env\"/>", environments,
         "Could not find 'Environment' child node on 'Environments' node"},
        {"<Environments name=\"1Env\"><Environment name=\"E\" active=\"true\"/></Environments>", environments,
         "Illegal characters in environments factor data structure name: 1Env" + illegal},
        {"<Environments><Environment trial=\"T\" active=\"true\"/></Environments>", environments,
         "Could not find 'name' attribute on 'Environment' node"},
        {"<Genotypes entry=\"E\"/>", genotypes, "Could not find 'name' attribute on 'Genotypes' node"},
        {"<Genotypes name=\"G\" entry=\"No.\"/>", genotypes,
         "Illegal characters in entry number data structure name: No." + illegal},
        {"<Genotypes name=\"G\" line=\"a b\"/>", genotypes,
         "Illegal characters in line data structure name: a b" + illegal},
        {"<Genotypes name=\"G\" tester=\"-\"/>", genotypes,
         "Illegal characters in tester data structure name: -" + illegal},
        {"<Genotypes name=\"G-1\"/>", genotypes,
         "Illegal characters in genotype data structure name: G-1" + illegal},
        {"<MegaEnvironments><MegaEnvironment active=\"true\"/></MegaEnvironments>", megas,
         "Could not find 'name' attribute on 'MegaEnvironment' node"},
        {"<Design/>", design, "Could not find 'type' attribute on 'Design' node"},
        {"<Design type=\"x\"/>", design, "Unknown Design Type 'x'"},
        {"<Design type=\"randomized block design\"/>", design,
         "Unknown Design Type 'randomized block design'"},
        {"<Design type=\"Randomized block design\"/>", design,
         "Could not find 'Replicates' child node on 'Design' node"},
        {"<Design type=\"Randomized block design\"><Replicates/></Design>", design,
         "Could not find 'name' attribute on 'Replicates' node"},
        {"<Design type=\"Resolvable row-column design\"><Replicates name=\"R\"/><Rows name=\"R\"/></Design>",
         design, "Could not find 'Columns' child node on 'Design' node"},
        {"<Design type=\"Incomplete block design\"><Blocks name=\"1B\"/></Design>", design,
         "Illegal characters in sub-blocks data structure name: 1B" + illegal},
        {"<Design type=\"P-rep design\"><Blocks name=\"1B\"/></Design>", design,
         "Illegal characters in blocks data structure name: 1B" + illegal},
        {"<Design type=\"Row-column design\"><Rows name=\"R\"/><Columns name=\"C\"/><PlotNo "
         "name=\"P.1\"/></Design>",
         design, "Illegal characters in plot number data structure name: P.1" + illegal},
        {"<Design type=\"P-rep design\"><Blocks name=\"B\"/><RowPos name=\"9\"/></Design>", design,
         "Illegal characters in row positions data structure name: 9" + illegal},
        {"<Design type=\"P-rep design\"><Blocks name=\"B\"/><ColPos name=\"9\"/></Design>", design,
         "Illegal characters in column positions data structure name: 9" + illegal},
        {"<Design type=\"Resolvable row-column design\"><Replicates name=\"R\"/><Rows name=\"1\"/>"
         "<Columns name=\"C\"/></Design>",
         design, "Illegal characters in rows data structure name: 1" + illegal},
        {"<Population/>", population, "Could not find 'type' attribute on 'Population' node"},
        {"<Population type=\"ril\"/>", population, "Unknown CQTLPopulation::EType 'ril'"},
        {"<Population type=\"RIL\"/>", population,
         "Could not find 'generations' attribute on 'Population' node"},
        {"<Population type=\"RI\" generations=\" 5\"/>", population,
         "'generations' attribute value ' 5' is not an integer"},
    };
    for (const Case& c : cases)
    {
        pugi::xml_document document;
        const pugi::xml_node element = Parse(document, c.xml);
        // The text of the case is added to a failure, since the line number is the same for the
        // whole table.
        EXPECT_EQ(MessageOf([&] { c.read(element); }), c.message) << c.xml;
    }
}

// Reads the same element twice, first under the default rule and then under one that accepts
// everything, so the different outcome can only come from the rule.
TEST(DataConfigurationXml, NamesAreCheckedByTheCurrentEngine)
{
    const std::string xml = "<Traits><Trait name=\"" + kName33 +
                            "\" active=\"true\"/><Trait name=\"a.b\" "
                            "active=\"false\"/></Traits>";
    pugi::xml_document document;
    const pugi::xml_node element = Parse(document, xml);
    // The first trait is already refused for its 33 characters, so only the start of the message
    // is checked here.
    EXPECT_THAT(MessageOf([&] { CTraits::ReadXml(element); }),
                ::testing::StartsWith("Illegal characters in trait"));

    const CFixedNameRule acceptAll(true);
    const ScopedNameRule underR(acceptAll);
    // Both names now pass, the long one and the one with a dot. The 33 characters are still well
    // below the separate limit of 128.
    EXPECT_THAT(TraitsOf(CTraits::ReadXml(element)), ElementsAre(kName33, "-a.b"));
}

TEST(DataConfigurationXml, NamesWithMarkupCharactersSurviveTheRoundTrip)
{
    // Covariates are not checked, so any text reaches the file; the XML library escapes it.
    CCovariates covariates;
    // Holds the characters that have a meaning in XML, with both kinds of quotes, as the value
    // goes into a quoted attribute.
    covariates.Add(CCovariate("a<b & \"c\" 'd'", true));
    pugi::xml_document document;
    covariates.WriteXml(document);
    // Goes through real text and not just through the node tree, because escaping happens on
    // saving and is undone on parsing.
    std::ostringstream text;
    document.save(text);
    pugi::xml_document reread;
    // The saved text begins with an XML declaration. The parser leaves it out by default, so the
    // first child below is the Covariates element.
    ASSERT_TRUE(reread.load_string(text.str().c_str()));
    EXPECT_TRUE(CCovariates::ReadXml(reread.first_child()) == covariates);
}
