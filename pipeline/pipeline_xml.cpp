// The "Pipeline" element of the project file: a pipeline's own nodes, its data configuration
// and, in "PipelineNodes", the shared settings of the modules of its kind. The settings are
// written by fresh nodes of the module classes, which point at their kind's settings, and read
// back by fresh nodes, which store what they read into those settings.

#include "core/xml_helpers.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/gxe_pipeline.h"
#include "pipeline/node_factory.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// The modules whose settings each pipeline kind stores, in the order written.
constexpr std::string_view kSEAModules[] = {CQualityControlTraitNode::kTypeName,
                                            CFieldTrialReportNode::kTypeName,
                                            CPhenotypicFieldTrialAnalysisNode::kTypeName};
// Each list serves both writing and reading, so a module added here is stored and also accepted on
// load. The names come from the node classes, which keeps them equal to what the factory looks up.
constexpr std::string_view kGxEModules[] = {CQualityControlTraitNode::kTypeName,
                                            CBiplotNode::kTypeName,
                                            CFinlayWilkinsonNode::kTypeName,
                                            CAMMINode::kTypeName,
                                            CStabilityCoeffNode::kTypeName,
                                            CVarCovarModellingNode::kTypeName,
                                            CGxEReportNode::kTypeName};
// The export of QTL results is left out on purpose: CSEQTLPipeline writes and reads it as a node
// of its own.
constexpr std::string_view kSEQTLModules[] = {CQualityControlTraitNode::kTypeName,
                                              CQualityControlMarkerNode::kTypeName, CQTLScanNode::kTypeName};

// Names the environment that a QTL pipeline gets when its element lists none.
constexpr const char* kSingleEnvironment = "Single environment";

// The returned handle refers to the element inside the parent's document, so what is appended
// through it lands there. The type must match a string tested in CreatePipelineFromXml exactly, or
// the element reads back as a plain pipeline.
pugi::xml_node AppendPipelineElement(pugi::xml_node parent, const char* type)
{
    pugi::xml_node element = parent.append_child("Pipeline");
    AddXmlAttribute(element, "type", type);
    return element;
}

// A fresh node of each module writes its element, and so the current settings of its kind.
void WriteModuleSettings(pugi::xml_node element, std::span<const std::string_view> modules)
{
    // The factory's result is used without a null test, so every name in a module list must be one
    // that MakeNodeOfType knows. The node lasts for this statement only; the settings it writes
    // live outside it.
    for (const std::string_view type : modules)
        MakeNodeOfType(type)->WriteXml(element);
}

// The match is exact, including upper and lower case.
bool IsModule(std::span<const std::string_view> modules, std::string_view type)
{
    return std::find(modules.begin(), modules.end(), type) != modules.end();
}

// For each "PipelineNode" of the pipeline's "PipelineNodes", when there is one (it must then hold
// at least one): calls handle(type, element). The "type" is required.
template <class Handle> void ForEachModuleElement(pugi::xml_node pipeline, Handle handle)
{
    // An absent "PipelineNodes" is no error: handle is not called and the settings stay as they
    // are.
    const pugi::xml_node modules = FindXmlChild(pipeline, "PipelineNodes", false);
    if (!modules)
        return;
    for (pugi::xml_node node = FindXmlChild(modules, "PipelineNode", true); node;
         node = NextXmlSibling(node, "PipelineNode"))
        handle(GetXmlAttribute(node, "type", true), node);
}

// A fresh node of each recognised module reads its element back into its kind's settings; other
// types are skipped.
void ReadModuleSettings(pugi::xml_node pipeline, std::span<const std::string_view> modules)
{
    ForEachModuleElement(pipeline,
                         [modules](const std::string& type, pugi::xml_node node)
                         {
                             // The test comes before the node is made, because making it already
                             // stores its settings. A QTL scan entry inside a "SEA" element is
                             // therefore passed over and changes nothing.
                             if (IsModule(modules, type))
                                 CreateNodeFromXml(node);
                         });
}

} // namespace

std::vector<std::string> UnknownModuleEntryTypes(pugi::xml_node element)
{
    std::vector<std::string> types;
    // Plain pugixml calls are used here because they give null handles instead of errors: without
    // "PipelineNodes" the loop runs zero times and the list is empty.
    const pugi::xml_node modules = element.child("PipelineNodes");
    for (pugi::xml_node node = modules.child("PipelineNode"); node; node = node.next_sibling("PipelineNode"))
    {
        const std::string type = node.attribute("type").as_string();
        // The search of the list keeps the first place of each type: entries X, Y, X of unknown
        // types give X, Y.
        if (MakeNodeOfType(type) == nullptr && std::find(types.begin(), types.end(), type) == types.end())
            types.push_back(type);
    }
    return types;
}

// Runs before the body of each typed constructor below, and takes only the "PipelineNode" elements
// directly under the pipeline. The entries inside "PipelineNodes" are left to the typed
// constructors.
CPipeline::CPipeline(pugi::xml_node element)
{
    ReadNodesXml(element);
}

void CPipeline::WriteXml(pugi::xml_node parent) const
{
    // Without a "type" the element is read back by CreatePipelineFromXml as a plain CPipeline.
    WriteNodesXml(parent.append_child("Pipeline"));
}

void CPipeline::WriteNodesXml(pugi::xml_node element) const
{
    // The nodes go into whatever element is passed, which lets CSEQTLPipeline place them among its
    // module entries.
    for (const auto& node : m_nodes)
        node->WriteXml(element);
}

void CPipeline::ReadNodesXml(pugi::xml_node element)
{
    // The factory's node is moved into the list as it is; unlike AddNode, no clone is needed
    // because nobody else owns it.
    for (pugi::xml_node node = FindXmlChild(element, "PipelineNode", false); node;
         node = NextXmlSibling(node, "PipelineNode"))
        m_nodes.push_back(CreateNodeFromXml(node));
}

std::unique_ptr<CPipeline> CreatePipelineFromXml(pugi::xml_node element)
{
    const std::string type = GetXmlAttribute(element, "type", false);
    // These strings are the ones the typed WriteXml methods pass to AppendPipelineElement; "sea"
    // in small letters would fall through to the plain pipeline, which ignores the data
    // configuration.
    if (type == "SEA")
        return std::make_unique<CSEAPipeline>(element);
    if (type == "GXE")
        return std::make_unique<CGxEPipeline>(element);
    if (type == "SEQTL")
        return std::make_unique<CSEQTLPipeline>(element);
    return std::make_unique<CPipeline>(element);
}

// Elements are appended straight to the parent, so an exception from a later record, such as a
// design not chosen yet, leaves an unfinished "Pipeline" element behind. The caller must not treat
// that document as complete.
void CSEAPipeline::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = AppendPipelineElement(parent, "SEA");
    // The means file chosen for QTL analysis, when one is (otherwise no attribute): without it a
    // reopened project would export to the default file again.
    AddXmlAttribute(element, "exportfile", GetExportFileName());
    WriteNodesXml(element);
    pugi::xml_node configuration = element.append_child("DataConfiguration");
    environments.WriteXml(configuration);
    traits.WriteXml(configuration);
    covariates.WriteXml(configuration);
    design.WriteXml(configuration);
    genotypes.WriteXml(configuration);
    WriteModuleSettings(element.append_child("PipelineNodes"), kSEAModules);
}

CSEAPipeline::CSEAPipeline(pugi::xml_node element) : CPipeline(element)
{
    const std::string exportFile = GetXmlNameAttribute(element, "exportfile", false, kMaxXmlPathLength);
    // Only the file name is stored, not the format, so a stored name sets the format to CSV as
    // well. Without a name both keep their defaults.
    if (!exportFile.empty())
    {
        SetExportFileName(exportFile);
        SetExportFormat(kExportFormatCsv);
    }
    const pugi::xml_node configuration = FindXmlChild(element, "DataConfiguration", true);
    environments = CEnvironments::ReadXml(FindXmlChild(configuration, "Environments", true));
    traits = CTraits::ReadXml(FindXmlChild(configuration, "Traits", true));
    // Covariates may be absent, and then the member keeps its default; the other four records are
    // required.
    if (const pugi::xml_node covariateList = FindXmlChild(configuration, "Covariates", false))
        covariates = CCovariates::ReadXml(covariateList);
    design = CDesign::ReadXml(FindXmlChild(configuration, "Design", true));
    genotypes = CGenotypes::ReadXml(FindXmlChild(configuration, "Genotypes", true));
    // Read last because these settings live outside the pipeline: a bad data configuration throws
    // before any module entry has changed them.
    ReadModuleSettings(element, kSEAModules);
}

// Writes the same three parts as the SEA pipeline: own nodes directly under the element, then the
// data configuration, then the module settings.
void CGxEPipeline::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = AppendPipelineElement(parent, "GXE");
    WriteNodesXml(element);
    pugi::xml_node configuration = element.append_child("DataConfiguration");
    traits.WriteXml(configuration);
    genotypes.WriteXml(configuration);
    environments.WriteXml(configuration);
    megaEnvironments.WriteXml(configuration);
    WriteModuleSettings(element.append_child("PipelineNodes"), kGxEModules);
}

CGxEPipeline::CGxEPipeline(pugi::xml_node element) : CPipeline(element)
{
    const pugi::xml_node configuration = FindXmlChild(element, "DataConfiguration", true);
    traits = CTraits::ReadXml(FindXmlChild(configuration, "Traits", true));
    genotypes = CGenotypes::ReadXml(FindXmlChild(configuration, "Genotypes", true));
    environments = CEnvironments::ReadXml(FindXmlChild(configuration, "Environments", true));
    // A missing list of mega-environments is accepted and leaves the member at its default.
    if (const pugi::xml_node megaList = FindXmlChild(configuration, "MegaEnvironments", false))
        megaEnvironments = CMegaEnvironments::ReadXml(megaList);
    // Comes after the data configuration for the same reason as in the SEA constructor.
    ReadModuleSettings(element, kGxEModules);
}

void CSEQTLPipeline::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = AppendPipelineElement(parent, "SEQTL");
    // The records are split in two here: traits, genotypes and environments under "Phenotypic",
    // the population under "Genotypic". "Phenotypic" must come first, since the constructor looks
    // for "Genotypic" among the siblings after it.
    pugi::xml_node configuration = element.append_child("DataConfiguration");
    pugi::xml_node phenotypic = configuration.append_child("Phenotypic");
    traits.WriteXml(phenotypic);
    genotypes.WriteXml(phenotypic);
    environments.WriteXml(phenotypic);
    population.WriteXml(configuration.append_child("Genotypic"));

    // The pipeline's own nodes, its export of QTL results, go with the module settings.
    pugi::xml_node modules = element.append_child("PipelineNodes");
    WriteModuleSettings(modules, kSEQTLModules);
    // A pipeline without nodes still gets a default export entry, so 0 nodes saved come back as 1
    // node after loading.
    if (GetNodeCount() > 0)
        WriteNodesXml(modules);
    else
        MakeNodeOfType(CExportQTLResultsNode::kTypeName)->WriteXml(modules);
}

// The base constructor finds no nodes in an element written by WriteXml above, because they are
// inside "PipelineNodes"; the loop at the end adds them.
CSEQTLPipeline::CSEQTLPipeline(pugi::xml_node element) : CPipeline(element)
{
    const pugi::xml_node configuration = FindXmlChild(element, "DataConfiguration", true);
    const pugi::xml_node phenotypic = FindXmlChild(configuration, "Phenotypic", true);
    traits = CTraits::ReadXml(FindXmlChild(phenotypic, "Traits", true));
    genotypes = CGenotypes::ReadXml(FindXmlChild(phenotypic, "Genotypes", true));
    // The list is optional; without it one environment is added, so the pipeline does not end up
    // with none.
    if (const pugi::xml_node environmentList = FindXmlChild(phenotypic, "Environments", false))
        environments = CEnvironments::ReadXml(environmentList);
    else
        environments.Add(CEnvironment(kSingleEnvironment, "", true));
    const pugi::xml_node genotypic = NextXmlSibling(phenotypic, "Genotypic");
    population = CQTLPopulation::ReadXml(FindXmlChild(genotypic, "Population", true));

    ForEachModuleElement(element,
                         [this](const std::string& type, pugi::xml_node node)
                         {
                             // An export entry becomes a node of this pipeline, and several keep
                             // their document order. AddNode stores a clone, and the node made
                             // here is gone after the statement. For the other modules only the
                             // stored settings matter, so their nodes are dropped.
                             if (type == CExportQTLResultsNode::kTypeName)
                                 AddNode(*CreateNodeFromXml(node));
                             else if (IsModule(kSEQTLModules, type))
                                 CreateNodeFromXml(node);
                         });
}
