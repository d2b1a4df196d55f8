// The XML form of the data configuration records: the elements inside a pipeline's
// "DataConfiguration". Writers leave out empty attributes; readers find children and attributes
// by name and check the names that become engine data structures.

#include "core/covariates.h"
#include "core/data_configuration_names.h"
#include "core/design.h"
#include "core/environments.h"
#include "core/exceptions.h"
#include "core/format_string.h"
#include "core/genotypes.h"
#include "core/mega_environments.h"
#include "core/qtl_population.h"
#include "core/structure_name.h"
#include "core/traits.h"
#include "core/xml_helpers.h"

#include <pugixml.hpp>

namespace
{

// Gives the exact lower-case text that ReadBool compares with, so the two must change together or
// saved flags would read back as false.
const char* BoolText(bool value)
{
    return value ? "true" : "false";
}

// Only the exact text "true" is true.
bool ReadBool(pugi::xml_node element, const char* name)
{
    // Any other text, such as "True" or "1", reads as false without an error.
    return GetXmlAttribute(element, name, true) == "true";
}

// A name and an active flag, the form of traits, covariates and mega-environments.
void WriteNamedItem(pugi::xml_node parent, const char* elementName, const std::string& name, bool active)
{
    pugi::xml_node item = parent.append_child(elementName);
    AddXmlAttribute(item, "name", name);
    AddXmlAttribute(item, "active", BoolText(active));
}

// Calls read(child) for each child element of that name, in document order.
template <class Read> void ForEachChild(pugi::xml_node parent, const char* name, bool atLeastOne, Read read)
{
    // atLeastOne reaches only the first look-up; once a child is found, running out of siblings
    // simply ends the loop. The next sibling is fetched after read returns, so read must leave the
    // child in the tree.
    for (pugi::xml_node child = FindXmlChild(parent, name, atLeastOne); child;
         child = NextXmlSibling(child, name))
        read(child);
}

// One design factor of a design type: its element, whether reading requires it, and where it
// lives in the record.
struct DesignFactor
{
    const char* element;
    bool required;
    // Worded into the message for a refused name, as in "Illegal characters in plot number data
    // structure name: ...".
    const char* description;
    // The member pointers let one loop over a factor list serve CDesign::WriteXml,
    // CDesign::ReadXml and ValidateDesignNames, so a factor added to a type's list is written,
    // read and checked together.
    const std::string& (CDesign::*get)() const;
    void (CDesign::*set)(std::string_view);
};

constexpr DesignFactor kReplicates{"Replicates", true, "replicates", &CDesign::GetReplicates,
                                   &CDesign::SetReplicates};
// Shares the "Blocks" element and the accessors with kBlocks; only the description differs. The
// two incomplete block types report a refused name as "sub-blocks", the P-rep type as "blocks".
constexpr DesignFactor kSubBlocks{"Blocks", true, "sub-blocks", &CDesign::GetBlocks, &CDesign::SetBlocks};
constexpr DesignFactor kBlocks{"Blocks", true, "blocks", &CDesign::GetBlocks, &CDesign::SetBlocks};
constexpr DesignFactor kRows{"Rows", true, "rows", &CDesign::GetRows, &CDesign::SetRows};
constexpr DesignFactor kColumns{"Columns", true, "columns", &CDesign::GetColumns, &CDesign::SetColumns};
// This factor and the two position factors are optional on reading, so a design file may leave
// their elements out.
constexpr DesignFactor kPlotNo{"PlotNo", false, "plot number", &CDesign::GetPlotNo, &CDesign::SetPlotNo};
constexpr DesignFactor kRowPos{"RowPos", false, "row positions", &CDesign::GetRowPos, &CDesign::SetRowPos};
constexpr DesignFactor kColPos{"ColPos", false, "column positions", &CDesign::GetColPos, &CDesign::SetColPos};

// The factors that each design type stores, in the order written. A factor outside its type's
// list stays in memory only.
std::vector<DesignFactor> FactorsOfType(CDesign::EType type)
{
    // Both the file format and the name checks follow these lists. Dropping a factor from a type
    // makes its saved element pass unread, and adding a required one makes ReadXml refuse files
    // that lack it.
    switch (type)
    {
    case CDesign::eRandomizedBlock:
        return {kReplicates, kPlotNo, kRowPos, kColPos};
    case CDesign::eIncompleteBlock:
        return {kSubBlocks, kPlotNo, kRowPos, kColPos};
    case CDesign::eResolvableIncompleteBlock:
        return {kReplicates, kSubBlocks, kPlotNo, kRowPos, kColPos};
    case CDesign::eRowColumn:
        // No RowPos or ColPos for this type: such names are neither written nor checked, and their
        // elements in a file are passed over.
        return {kRows, kColumns, kPlotNo};
    case CDesign::eResolvableRowColumn:
        return {kReplicates, kRows, kColumns, kPlotNo, kRowPos, kColPos};
    case CDesign::ePRep:
        return {kBlocks, kPlotNo, kRowPos, kColPos};
    default:
        // eNotChosen ends here too, so callers that may hold an unchosen design must test for it
        // first or accept the exception.
        throw CQXException("Unknown CDesign::EType");
    }
}

} // namespace

void CTraits::WriteXml(pugi::xml_node parent) const
{
    // No element at all for an empty list, because ReadXml asks for at least one "Trait" and would
    // refuse an empty "Traits".
    if (IsEmpty())
        return;
    pugi::xml_node element = parent.append_child("Traits");
    for (const CTrait* trait = GetFirst(); trait != nullptr; trait = trait->GetNext())
        WriteNamedItem(element, "Trait", trait->GetName(), trait->IsActive());
}

CTraits CTraits::ReadXml(pugi::xml_node element)
{
    CTraits traits;
    ForEachChild(element, "Trait", true,
                 [&traits](pugi::xml_node item)
                 {
                     const std::string name = GetXmlNameAttribute(item, "name", true, kMaxXmlPathLength);
                     // Append refuses a name the record cannot hold (over CTrait::kMaxNameLength)
                     // before it is checked; the bound above only keeps a huge text from being copied.
                     traits.Append(name, ReadBool(item, "active"));
                     // A refused name throws out of the whole read, so the caller gets no partly
                     // filled list.
                     ValidateStructureName(name, "trait");
                 });
    return traits;
}

void CCovariates::WriteXml(pugi::xml_node parent) const
{
    if (IsEmpty())
        return;
    pugi::xml_node element = parent.append_child("Covariates");
    for (const CCovariate& covariate : m_items)
        WriteNamedItem(element, "Covariate", covariate.GetName(), covariate.IsActive());
}

CCovariates CCovariates::ReadXml(pugi::xml_node element)
{
    CCovariates covariates;
    // Unlike traits, a "Covariates" element without children is accepted and gives an empty list.
    ForEachChild(element, "Covariate", false,
                 [&covariates](pugi::xml_node item)
                 {
                     const std::string name =
                         GetXmlNameAttribute(item, "name", true, kMaxXmlStructureNameLength);
                     // Add's result is ignored on purpose of the list's unique names: if "X" comes
                     // first as active and again as inactive, the first entry stays and X is
                     // active.
                     covariates.Add(CCovariate(name, ReadBool(item, "active")));
                 });
    return covariates;
}

void CEnvironments::WriteXml(pugi::xml_node parent) const
{
    // The two factor names are attributes of the same element, so without environments they are
    // not written either.
    if (IsEmpty())
        return;
    pugi::xml_node element = parent.append_child("Environments");
    AddXmlAttribute(element, "trialname", m_trialFactor);
    AddXmlAttribute(element, "name", m_environmentFactor);
    for (const CEnvironment& environment : m_environments)
    {
        pugi::xml_node item = element.append_child("Environment");
        AddXmlAttribute(item, "trial", environment.GetTrial());
        AddXmlAttribute(item, "name", environment.GetName());
        AddXmlAttribute(item, "active", BoolText(environment.IsActive()));
    }
}

CEnvironments CEnvironments::ReadXml(pugi::xml_node element)
{
    CEnvironments environments(GetXmlNameAttribute(element, "trialname", false, kMaxXmlStructureNameLength),
                               GetXmlNameAttribute(element, "name", false, kMaxXmlStructureNameLength));
    // Checked before the children are read, so a refused factor name ends the read at once. Only
    // this factor is held to the engine's naming rule here; the trial and environment names below
    // are read with the label length bound instead.
    ValidateEnvironmentFactorName(environments);
    ForEachChild(element, "Environment", true,
                 [&environments](pugi::xml_node item)
                 {
                     const std::string trial = GetXmlNameAttribute(item, "trial", false, kMaxXmlLabelLength);
                     const std::string name = GetXmlNameAttribute(item, "name", true, kMaxXmlLabelLength);
                     // The constructor takes the name before the trial, the reverse of the order
                     // in which the attributes are written and read.
                     environments.Add(CEnvironment(name, trial, ReadBool(item, "active")));
                 });
    return environments;
}

void CGenotypes::WriteXml(pugi::xml_node parent) const
{
    // Written without a test for emptiness, unlike the lists; of the four attributes, ReadXml
    // requires only "name".
    pugi::xml_node element = parent.append_child("Genotypes");
    AddXmlAttribute(element, "name", m_name);
    AddXmlAttribute(element, "entry", m_entry);
    AddXmlAttribute(element, "line", m_line);
    AddXmlAttribute(element, "tester", m_tester);
}

CGenotypes CGenotypes::ReadXml(pugi::xml_node element)
{
    CGenotypes genotypes(GetXmlNameAttribute(element, "name", true, kMaxXmlStructureNameLength),
                         GetXmlNameAttribute(element, "entry", false, kMaxXmlStructureNameLength),
                         GetXmlNameAttribute(element, "line", false, kMaxXmlStructureNameLength),
                         GetXmlNameAttribute(element, "tester", false, kMaxXmlStructureNameLength));
    // Runs before the line is filled in below. The genotype factor has passed the check by then,
    // so copying it into the line needs no second one. For example, name "G" and tester "T" with
    // no line give line "G".
    ValidateGenotypeNames(genotypes);
    // A line-by-tester trial needs its lines: a file that names testers only gets the genotype
    // factor as its lines, as the data-selection dialog gives them. Without it the model terms
    // would come out as "Tester+.Tester" and "/Tester", which the engine cannot read.
    if (!genotypes.GetTester().empty() && genotypes.GetLine().empty())
        genotypes.SetLine(genotypes.GetName());
    return genotypes;
}

void ValidateTraitNames(const CTraits& traits)
{
    for (const CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        ValidateStructureName(trait->GetName(), "trait");
}

void ValidateGenotypeNames(const CGenotypes& genotypes)
{
    // The first refused name throws, so the order here decides which one is reported. Empty names
    // pass, which lets entry, line and tester stay optional.
    ValidateStructureName(genotypes.GetName(), "genotype");
    ValidateStructureName(genotypes.GetEntry(), "entry number");
    ValidateStructureName(genotypes.GetLine(), "line");
    ValidateStructureName(genotypes.GetTester(), "tester");
}

void ValidateEnvironmentFactorName(const CEnvironments& environments)
{
    ValidateStructureName(environments.GetEnvironmentFactor(), "environments factor");
}

void CMegaEnvironments::WriteXml(pugi::xml_node parent) const
{
    if (IsEmpty())
        return;
    pugi::xml_node element = parent.append_child("MegaEnvironments");
    for (const CMegaEnvironment& item : m_items)
        WriteNamedItem(element, "MegaEnvironment", item.GetName(), item.IsActive());
}

CMegaEnvironments CMegaEnvironments::ReadXml(pugi::xml_node element)
{
    CMegaEnvironments megaEnvironments;
    // An empty element is accepted, as for covariates, and the names are bounded in length but not
    // checked against the engine's naming rule.
    ForEachChild(element, "MegaEnvironment", false,
                 [&megaEnvironments](pugi::xml_node item)
                 {
                     const std::string name =
                         GetXmlNameAttribute(item, "name", true, kMaxXmlStructureNameLength);
                     megaEnvironments.Add(CMegaEnvironment(name, ReadBool(item, "active")));
                 });
    return megaEnvironments;
}

bool CDesign::ParseTypeText(std::string_view text)
{
    // Asks a probe design for the text of each type in turn, so the texts are kept in GetTypeText
    // alone. "Row-column design" matches on the fourth try and sets eRowColumn. eNotChosen is left
    // out of the list, so "<unknown>" never parses as a type.
    for (const EType type : {eRandomizedBlock, eIncompleteBlock, eResolvableIncompleteBlock, eRowColumn,
                             eResolvableRowColumn, ePRep})
    {
        CDesign probe;
        probe.SetType(type);
        if (probe.GetTypeText() == text)
        {
            m_type = type;
            return true;
        }
    }
    return false;
}

void CDesign::WriteXml(pugi::xml_node parent) const
{
    // Looked up first, so that a design of no known type writes nothing.
    const std::vector<DesignFactor> factors = FactorsOfType(m_type);
    pugi::xml_node element = parent.append_child("Design");
    AddXmlAttribute(element, "type", GetTypeText());
    // Only the type's own factors are visited, so a name left over from another type is not saved.
    for (const DesignFactor& factor : factors)
        AddXmlChildWithAttribute(element, factor.element, "name", (this->*factor.get)());
}

void ValidateDesignNames(const CDesign& design)
{
    // FactorsOfType throws for this type. Returning first lets a design that is not chosen yet
    // pass the check.
    if (design.GetType() == CDesign::eNotChosen)
        return;
    for (const DesignFactor& factor : FactorsOfType(design.GetType()))
        ValidateStructureName((design.*factor.get)(), factor.description);
}

CDesign CDesign::ReadXml(pugi::xml_node element)
{
    CDesign design;
    const std::string typeText = GetXmlAttribute(element, "type", true);
    // The type has to be settled first, because it selects which factor elements are looked for
    // and which are required.
    if (!design.ParseTypeText(typeText))
        throw CQXException(FormatString("Unknown Design Type '%s'", typeText.c_str()));
    for (const DesignFactor& factor : FactorsOfType(design.GetType()))
    {
        const std::string name = GetXmlChildNameAttribute(element, factor.element, "name", factor.required,
                                                          kMaxXmlStructureNameLength);
        // Checked before it is stored, and under the factor's own description, so the message
        // tells which factor was refused. An empty name passes.
        ValidateStructureName(name, factor.description);
        (design.*factor.set)(name);
    }
    return design;
}

bool CQTLPopulation::ParseTypeText(std::string_view text)
{
    struct TypeName
    {
        std::string_view text;
        EType type;
    };
    // Several texts may lead to one type: "BC" reads as eBC1 and "RI" as eRIL. The comparison is
    // exact, so "ril" is not found and m_type keeps its value.
    static constexpr TypeName kNames[] = {{"F2", eF2},   {"DH1", eDH1}, {"BC1", eBC1}, {"BC", eBC1},
                                          {"RIL", eRIL}, {"RI", eRIL},  {"CP", eCP},   {"AMP", eAMP}};
    for (const TypeName& name : kNames)
    {
        if (name.text == text)
        {
            m_type = name.type;
            return true;
        }
    }
    return false;
}

void CQTLPopulation::WriteXml(pugi::xml_node parent) const
{
    // GetTypeText refuses a type outside 1 to 6 before anything is written.
    const std::string typeText = GetTypeText();
    pugi::xml_node element = parent.append_child("Population");
    AddXmlAttribute(element, "type", typeText);
    // Only eRIL carries a generation count in the file; for the other types the value in memory is
    // not saved.
    if (m_type == eRIL)
        AddXmlIntAttribute(element, "generations", m_generations);
}

CQTLPopulation CQTLPopulation::ReadXml(pugi::xml_node element)
{
    CQTLPopulation population;
    const std::string typeText = GetXmlAttribute(element, "type", true);
    if (!population.ParseTypeText(typeText))
        throw CQXException(FormatString("Unknown CQTLPopulation::EType '%s'", typeText.c_str()));
    // Tests the parsed type, not the text, so "RI" needs its "generations" just as "RIL" does. For
    // other types the attribute is not looked at and the count keeps its initial value.
    if (population.GetType() == eRIL)
        population.SetGenerations(GetXmlIntAttribute(element, "generations", 0, true));
    return population;
}
