#pragma once

// The node classes of the genotype-by-environment pipeline: mega-environments, data subsets,
// AMMI, GGE biplot, Finlay-Wilkinson, stability coefficients, variance-covariance modelling
// and the GxE report.

#include "core/environments.h"
#include "core/mega_environments.h"
#include "pipeline/pipeline_node.h"

#include <string>
#include <string_view>
#include <vector>

// The fields that the four GxE analysis modules share: the genotype and environment factor
// names and a copy of the project's mega-environments.
template <class Options, std::int32_t Id> class CGxEModuleNode : public CConfigurableNode<Options, Id>
{
public:
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }
    const CMegaEnvironments& GetMegaEnvironments() const { return m_megaEnvironments; }

protected:
    CGxEModuleNode() = default;
    CGxEModuleNode(std::string_view genotypeFactor, std::string_view environmentFactor,
                   const CMegaEnvironments& megaEnvironments)
        : m_genotypeFactor(genotypeFactor), m_environmentFactor(environmentFactor),
          m_megaEnvironments(megaEnvironments)
    {
    }

private:
    std::string m_genotypeFactor;
    std::string m_environmentFactor;
    CMegaEnvironments m_megaEnvironments;
};

class CAMMINode final : public CGxEModuleNode<AMMIOptions, 5>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "AMMI";

    CAMMINode() = default;
    CAMMINode(std::string_view genotypeFactor, std::string_view environmentFactor,
              const CMegaEnvironments& megaEnvironments)
        : CGxEModuleNode(genotypeFactor, environmentFactor, megaEnvironments)
    {
    }
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;
};

class CBiplotNode final : public CGxEModuleNode<BiplotOptions, 6>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "GGE biplot";

    CBiplotNode() = default;
    CBiplotNode(std::string_view genotypeFactor, std::string_view environmentFactor,
                const CMegaEnvironments& megaEnvironments)
        : CGxEModuleNode(genotypeFactor, environmentFactor, megaEnvironments)
    {
    }
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;
};

class CFinlayWilkinsonNode final : public CGxEModuleNode<FinlayWilkinsonOptions, 4>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Finlay-Wilkinson";

    CFinlayWilkinsonNode() = default;
    CFinlayWilkinsonNode(std::string_view genotypeFactor, std::string_view environmentFactor,
                         const CMegaEnvironments& megaEnvironments)
        : CGxEModuleNode(genotypeFactor, environmentFactor, megaEnvironments)
    {
    }
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;
};

class CStabilityCoeffNode final : public CGxEModuleNode<StabilityCoeffOptions, 3>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Stability coefficients";

    CStabilityCoeffNode() = default;
    CStabilityCoeffNode(std::string_view genotypeFactor, std::string_view environmentFactor,
                        const CMegaEnvironments& megaEnvironments)
        : CGxEModuleNode(genotypeFactor, environmentFactor, megaEnvironments)
    {
    }
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;
};

// Keeps its one setting, the model-selection criterion, in the node (property "AIC"). A node
// made without arguments takes the program-wide choice (VarCovarUseAIC), and reading the
// property stores it there too, as the other modules' nodes store what they read into their
// kind's settings: so a project file keeps the choice the user made and gives it back.
class CVarCovarModellingNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Variance-covariance modelling";

    CVarCovarModellingNode();
    CVarCovarModellingNode(bool useAIC, std::string_view genotypeFactor, std::string_view environmentFactor,
                           const CMegaEnvironments& megaEnvironments);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    bool UsesAIC() const { return m_useAIC; }
    void SetUseAIC(bool useAIC) { m_useAIC = useAIC; }
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }
    const CMegaEnvironments& GetMegaEnvironments() const { return m_megaEnvironments; }

private:
    bool m_useAIC = false;
    std::string m_genotypeFactor;
    std::string m_environmentFactor;
    CMegaEnvironments m_megaEnvironments;
};

class CGxEReportNode final : public CConfigurableNode<GxEReportOptions, 7>
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "GxE report";

    CGxEReportNode() = default;
    // traitNames: the names of the active traits, in trait order.
    CGxEReportNode(const std::vector<std::string>& traitNames, std::string_view genotypeFactor,
                   std::string_view environmentFactor);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::vector<std::string>& GetTraitNames() const { return m_traitNames; }
    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const std::string& GetEnvironmentFactor() const { return m_environmentFactor; }

private:
    std::vector<std::string> m_traitNames;
    std::string m_genotypeFactor;
    std::string m_environmentFactor;
};

class CMegaEnvironmentNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "Mega-environment";

    CMegaEnvironmentNode() = default;
    CMegaEnvironmentNode(std::string_view genotypeFactor, const CEnvironments& environments,
                         const std::vector<std::string>& traitNames,
                         const CMegaEnvironments& megaEnvironments);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const CEnvironments& GetEnvironments() const { return m_environments; }
    const std::vector<std::string>& GetTraitNames() const { return m_traitNames; }
    const CMegaEnvironments& GetMegaEnvironments() const { return m_megaEnvironments; }

private:
    std::string m_genotypeFactor;
    CEnvironments m_environments;
    std::vector<std::string> m_traitNames;
    CMegaEnvironments m_megaEnvironments;
};

class CSubsetDataForAnalysisNode final : public CPipelineNode
{
public:
    // The value of "type" in the node's "PipelineNode" element.
    static constexpr const char kTypeName[] = "SubsetDataForAnalysis";

    CSubsetDataForAnalysisNode() = default;
    // megaEnvironmentName: the engine structure of the first active mega-environment
    // ("_MegaEnvironments" for "@Generate"), empty when none is active.
    CSubsetDataForAnalysisNode(std::string_view genotypeFactor, const CEnvironments& environments,
                               std::string_view megaEnvironmentName);
    std::unique_ptr<CPipelineNode> Clone() const override;
    void WriteXml(pugi::xml_node parent) const override;
    void ReadXml(pugi::xml_node element) override;

    const std::string& GetGenotypeFactor() const { return m_genotypeFactor; }
    const CEnvironments& GetEnvironments() const { return m_environments; }
    const std::string& GetMegaEnvironmentName() const { return m_megaEnvironmentName; }

private:
    std::string m_genotypeFactor;
    CEnvironments m_environments;
    std::string m_megaEnvironmentName;
};
