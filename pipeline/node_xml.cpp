// The "PipelineNode" elements of the 18 node classes: each configurable kind lists its
// properties once, in the order they are written, and the same list reads them back.

#include "pipeline/analysis_options.h"
#include "pipeline/gxe_nodes.h"
#include "pipeline/node_properties.h"
#include "pipeline/qtl_nodes.h"
#include "pipeline/sea_nodes.h"

#include <utility>

namespace
{

// Shared by the AMMI and the biplot lists, which differ only in the code they fall back to. The
// words are the stored form: after renaming one, elements that hold the old word would read as the
// fallback of their list.
constexpr PropertyWord kScalingWords[] = {
    {"genotype", eScalingGenotype}, {"environment", eScalingEnvironment}, {"symmetric", eScalingSymmetric}};

// Code 1 is written as "liji" and "liji" reads back as 1. A code outside the table, such as 3, has
// no word, so its property is left out when writing.
constexpr PropertyWord kThresholdMethodWords[] = {{"bonferroni", 0}, {"liji", 1}, {"user defined", 2}};
// An empty threshold method reads as Li and Ji, any unknown word as Bonferroni.
constexpr std::int32_t kThresholdMethodWhenEmpty = 1;
// Used only when the property is present with a word the table lacks; without the property the
// method keeps the value it had.
constexpr std::int32_t kThresholdMethodWhenUnknown = 0;

// Compared with == when writing, which is reliable because -1.0 has an exact binary form.
constexpr double kThresholdNotSet = -1.0;

// Each list visits the properties of a settings record in the order they are written; `p` is a
// CPropertyWriter or a CPropertyReader, `o` the settings (const when writing).

constexpr auto kQualityControlTraitProperties = [](auto& p, auto& o)
{
    // The order of the entries fixes the written order only. Reading goes by name, so the
    // properties of an element may come in any order. A flag turns on for exactly "true"; "True"
    // or "1" turns it off.
    p.Flag("Number of values", o.NumberOfValues);
    p.Flag("Number non-missing", o.NumberNonMissing);
    p.Flag("Number missing", o.NumberMissing);
    p.Flag("Mean", o.Mean);
    p.Flag("Median", o.Median);
    p.Flag("Min", o.Min);
    p.Flag("Max", o.Max);
    p.Flag("Range", o.Range);
    p.Flag("Lower quartile", o.LowerQuartile);
    p.Flag("Upper quartile", o.UpperQuartile);
    p.Flag("SD", o.SD);
    p.Flag("SE mean", o.SEMean);
    p.Flag("Variance", o.Variance);
    p.Flag("SE variance", o.SEVariance);
    p.Flag("CV", o.CV);
    p.Flag("Sum", o.Sum);
    p.Flag("Corrected SS", o.CorrectedSS);
    p.Flag("Uncorrected SS", o.UncorrectedSS);
    p.Flag("Skewness", o.Skewness);
    p.Flag("SE skewness", o.SESkewness);
    p.Flag("Kurtosis", o.Kurtosis);
    p.Flag("SE kurtosis", o.SEKurtosis);
    p.Flag("Boxplot", o.Boxplot);
    p.Flag("Histogram", o.Histogram);
    p.Flag("Normal plot", o.NormalPlot);
    p.Flag("Correlation", o.Correlation);
    p.Flag("Scatter matrix", o.ScatterMatrix);
    p.Flag("Correlation plot", o.CorrelationPlot);
};

// Some flags lie in the nested PrintOptions and some in the record itself, but the XML names are
// flat, so each name must be unique across both.
constexpr auto kFieldTrialAnalysisProperties = [](auto& p, auto& o)
{
    p.Flag("Model", o.PrintOptions.Model);
    p.Flag("Variance components", o.PrintOptions.VarianceComponents);
    p.Flag("Effects", o.PrintOptions.Effects);
    p.Flag("Heritability", o.Heritability);
    p.Flag("Deviance", o.PrintOptions.Deviance);
    p.Flag("AIC", o.AIC);
    p.Flag("BIC", o.BIC);
    p.Flag("Try spatial", o.TrySpatial);
    // Written whatever its value, and read without a range check, so a negative count passes
    // through here unchanged.
    p.Int("MaxCycle", o.MaxCycle);
};

constexpr auto kFieldTrialReportProperties = [](auto& p, auto& o)
{
    p.Flag("BLUEs", o.BLUEs);
    p.Flag("Se BLUEs", o.SeBLUEs);
    p.Flag("Sed BLUEs", o.SedBLUEs);
    p.Flag("BLUPs", o.BLUPs);
    p.Flag("Se BLUPs", o.SeBLUPs);
    p.Flag("LSDs", o.LSDs);
    p.Real("LSD significance", o.LSDSignificance);
    p.Flag("Sort", o.Sort);
    // Only the exact word "ascending" gives true; any other word, and an empty value, gives
    // descending.
    p.Flag("Sort order", o.SortAscending, "ascending", "descending");
    p.Int("Number best", o.NumberBest);
    // A trait that is too long or holds a control character throws. It is visited last, so in an
    // element written from this list the other settings are already stored by then.
    p.Text("Sort trait", o.SortTrait, "sort trait");
};

constexpr auto kAMMIProperties = [](auto& p, auto& o)
{
    p.Flag("AOV table", o.AovTable);
    p.Flag("Estimates", o.Estimates);
    p.Flag("Stability values", o.StabilityValues);
    p.Flag("Mean plot", o.MeanPlot);
    p.Int("Dimension", o.Dimension);
    p.Flag("AMMI biplot", o.AmmiBiplot);
    p.Int("X-dimension", o.XDimension);
    p.Int("Y-dimension", o.YDimension);
    // Both fallbacks are symmetric, so an empty value and an unknown word lead to the same
    // scaling.
    p.Code("Scaling", o.Scaling, kScalingWords, eScalingSymmetric, eScalingSymmetric);
    p.Int("Number of scores", o.NumberOfScores);
};

constexpr auto kBiplotProperties = [](auto& p, auto& o)
{
    p.Flag("Scatter origin", o.ScatterOrigin);
    p.Flag("Scatter plot", o.ScatterPlot);
    p.Flag("Convex hull", o.ConvexHull);
    p.Flag("Sectors", o.Sectors);
    p.Flag("Mega-environments", o.MegaEnvironments);
    // Uses the same words as the AMMI list but falls back to environment: an unknown word reads as
    // environment here and as symmetric there.
    p.Code("Scaling", o.Scaling, kScalingWords, eScalingEnvironment, eScalingEnvironment);
    p.Flag("Normalize", o.Normalize);
};

constexpr auto kFinlayWilkinsonProperties = [](auto& p, auto& o)
{
    p.Flag("Model", o.Model);
    p.Flag("Summary", o.Summary);
    p.Flag("Estimates", o.Estimates);
    p.Flag("Sensitivities", o.Sensitivities);
    // The direction is stored as a word but held as a flag, so the two words must stay the same
    // for writing and reading; the single entry serves both.
    p.Flag("Sort order", o.SortAscending, "ascending", "descending");
    p.Int("Number best", o.NumberBest);
    p.Flag("Sensitivity plot", o.SensitivityPlot);
    p.Flag("Fitted lines", o.FittedLines);
    p.Flag("Trellis fitted lines", o.TrellisFittedLines);
};

constexpr auto kStabilityCoeffProperties = [](auto& p, auto& o)
{
    p.Flag("Superiority", o.Superiority);
    p.Flag("Static", o.Static);
    p.Flag("Wricke", o.Wricke);
    p.Flag("Plot stability", o.PlotStability);
    // True stands for "maximum"; any word other than that one reads as minimum.
    p.Flag("Best genotype", o.BestIsMaximum, "maximum", "minimum");
    p.Flag("Sort order", o.SortAscending, "ascending", "descending");
    p.Int("Number best", o.NumberBest);
};

constexpr auto kGxEReportProperties = [](auto& p, auto& o)
{
    p.Flag("Superiority", o.Superiority);
    p.Flag("Static", o.Static);
    p.Flag("Wricke", o.Wricke);
    p.Flag("Sort order", o.SortAscending, "ascending", "descending");
    p.Int("Number best", o.NumberBest);
    // A refused trait ends the reading at this property. In an element written from this list the
    // entries above are then stored, while the four flags below keep their earlier values.
    p.Text("Sort trait", o.SortTrait, "sort trait");
    p.Flag("Finlay-Wilkinson", o.IncludeFinlayWilkinson);
    p.Flag("AMMI", o.IncludeAmmi);
    p.Flag("GGE biplot", o.IncludeGgeBiplot);
    p.Flag("Variance-covariance", o.VarianceCovariance);
};

constexpr auto kQualityControlMarkerProperties = [](auto& p, auto& o)
{
    p.Flag("Genetic map", o.GeneticMap);
    // Here the flag chooses between two named forms instead of on and off: true is written as
    // "vertical", false as "horizontal", and only "vertical" reads as true.
    p.Flag("Map direction", o.MapVertical, "vertical", "horizontal");
    p.Flag("Genotype plot", o.GenotypePlot);
    p.Flag("Genotype plot type", o.GenotypePlotAll, "all", "missing");
    // A negative bound means not set and is left out: -1 writes nothing, 0 writes "0". Reading
    // accepts any integer, a negative one included.
    p.IntIfSet("Subset lower", o.SubsetLower);
    p.IntIfSet("Subset upper", o.SubsetUpper);
    p.Text("Subset groups", o.SubsetGroups, "subset groups");
    p.Flag("Table density", o.TableDensity);
    p.Flag("Allele frequency", o.AlleleFrequency);
    // Reals are read from the start of the text, so "0.05x" gives 0.05 and a text without a
    // leading number gives 0.
    p.Real("Frequency significance", o.FrequencySignificance);
    p.Flag("Show missing", o.ShowMissing);
    p.Flag("Subset missing", o.SubsetMissing);
    p.Real("Marker%", o.MarkerMissingPercent);
    p.Real("Genotype%", o.GenotypeMissingPercent);
};

constexpr auto kQTLScanProperties = [](auto& p, auto& o)
{
    p.Real("Maximum stepsize", o.MaximumStepsize);
    // An empty value reads as 1, "user defined" as 2, and a word outside the table as 0.
    p.Code("Threshold method", o.ThresholdMethod, kThresholdMethodWords, kThresholdMethodWhenEmpty,
           kThresholdMethodWhenUnknown);
    p.Real("Distance between loci", o.DistanceBetweenLoci);
    // A threshold of -1 writes no property, and an empty value reads as -1. A text such as "abc"
    // is not empty, so it reads as 0 and not as unset.
    p.RealIfSet("Threshold value", o.ThresholdValue, kThresholdNotSet);
    p.Real("Alpha significance", o.AlphaSignificance);
    p.Int("Number cofactor scans", o.NumberCofactorScans);
    p.Real("Max cofactor proximity", o.MaxCofactorProximity);
    p.Real("Min separation for QTL", o.MinSeparationForQtl);
    p.Flag("Progress", o.Progress);
    p.Flag("Summary", o.Summary);
    p.Flag("Profile plot", o.ProfilePlot);
    p.Flag("Include dominance", o.IncludeDominance);
};

// Of the node's state only these three settings reach the XML; a setting added to the export needs
// an entry here to be kept.
constexpr auto kExportQTLResultsProperties = [](auto& p, auto& o)
{
    p.Flag("Export Flapjack", o.exportFlapjack);
    p.Flag("Open in Flapjack", o.openInFlapjack);
    p.Flag("Decimal mark", o.decimalDot, "dot", "language");
};

// The element of a node of a configurable kind, with the shared settings of its kind.
template <class Options, class Properties>
void WriteSettingsElement(pugi::xml_node parent, const char* typeName, const Options* settings,
                          Properties properties)
{
    // Checked before the element is appended, so a node without settings throws and leaves the
    // parent as it was.
    const Options& options = RequireSettings(settings);
    CPropertyWriter writer(AppendNodeElement(parent, typeName));
    properties(writer, options);
}

// Offers each property of the element to the whole list. Settings that have no property in the
// element keep their values; nothing is reset beforehand. When a name occurs twice in the element,
// the later property wins, because each one gets a fresh reader.
template <class Options, class Properties>
void ReadSettingsElement(pugi::xml_node element, Options* settings, Properties properties)
{
    Options& options = RequireSettings(settings);
    // Capturing by reference is sound because ReadProperties makes all its calls before it
    // returns.
    ReadProperties(element,
                   [&options, &properties](CPropertyReader& reader) { properties(reader, options); });
}

} // namespace

// Configurable kinds: their properties are the shared settings of the kind.

void CQualityControlTraitNode::WriteXml(pugi::xml_node parent) const
{
    // The type name written here is the text by which MakeNodeOfType finds the class again, so
    // changing kTypeName cuts the link to stored elements.
    WriteSettingsElement(parent, kTypeName, GetSettings(), kQualityControlTraitProperties);
}

void CQualityControlTraitNode::ReadXml(pugi::xml_node element)
{
    // The settings belong to the kind and not to this node, so reading one element changes what
    // the other nodes of the kind use and write.
    ReadSettingsElement(element, GetSettings(), kQualityControlTraitProperties);
}

void CPhenotypicFieldTrialAnalysisNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kFieldTrialAnalysisProperties);
}

void CPhenotypicFieldTrialAnalysisNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kFieldTrialAnalysisProperties);
}

void CFieldTrialReportNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kFieldTrialReportProperties);
}

void CFieldTrialReportNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kFieldTrialReportProperties);
}

void CAMMINode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kAMMIProperties);
}

void CAMMINode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kAMMIProperties);
}

void CBiplotNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kBiplotProperties);
}

void CBiplotNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kBiplotProperties);
}

void CFinlayWilkinsonNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kFinlayWilkinsonProperties);
}

void CFinlayWilkinsonNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kFinlayWilkinsonProperties);
}

void CStabilityCoeffNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kStabilityCoeffProperties);
}

void CStabilityCoeffNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kStabilityCoeffProperties);
}

void CGxEReportNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kGxEReportProperties);
}

void CGxEReportNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kGxEReportProperties);
}

void CQualityControlMarkerNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kQualityControlMarkerProperties);
}

void CQualityControlMarkerNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kQualityControlMarkerProperties);
}

void CQTLScanNode::WriteXml(pugi::xml_node parent) const
{
    WriteSettingsElement(parent, kTypeName, GetSettings(), kQTLScanProperties);
}

void CQTLScanNode::ReadXml(pugi::xml_node element)
{
    ReadSettingsElement(element, GetSettings(), kQTLScanProperties);
}

// The two kinds that keep their settings in the node.

void CVarCovarModellingNode::WriteXml(pugi::xml_node parent) const
{
    // The temporary writer ends with the statement, but the element stays, since it belongs to the
    // document.
    CPropertyWriter(AppendNodeElement(parent, kTypeName)).Flag("AIC", m_useAIC);
}

void CVarCovarModellingNode::ReadXml(pugi::xml_node element)
{
    ReadProperties(element, [this](CPropertyReader& reader) { reader.Flag("AIC", m_useAIC); });
    // Reached only when the reading succeeds: after an exception m_useAIC may have changed while
    // VarCovarUseAIC keeps its old value. Without an "AIC" property the node's present flag is
    // copied.
    VarCovarUseAIC = m_useAIC;
}

void CExportQTLResultsNode::WriteXml(pugi::xml_node parent) const
{
    CPropertyWriter writer(AppendNodeElement(parent, kTypeName));
    kExportQTLResultsProperties(writer, std::as_const(m_exportOptions));
}

// Stores into the node's own options, so other nodes of this kind are not affected. Properties
// read before a failing one stay changed.
void CExportQTLResultsNode::ReadXml(pugi::xml_node element)
{
    ReadProperties(element,
                   [this](CPropertyReader& reader) { kExportQTLResultsProperties(reader, m_exportOptions); });
}

// Kinds without settings: the element holds the type alone, and reading it changes nothing.

void CImportNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

// Must not call ReadProperties, which throws for an element without "Property" children, and that
// is just what WriteXml produces here.
void CImportNode::ReadXml(pugi::xml_node) {}

void CExportFieldTrialResultsNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

void CExportFieldTrialResultsNode::ReadXml(pugi::xml_node) {}

void CMegaEnvironmentNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

void CMegaEnvironmentNode::ReadXml(pugi::xml_node) {}

void CSubsetDataForAnalysisNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

void CSubsetDataForAnalysisNode::ReadXml(pugi::xml_node) {}

void CQTLReportNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

void CQTLReportNode::ReadXml(pugi::xml_node) {}

void CExportForQTLAnalysisNode::WriteXml(pugi::xml_node parent) const
{
    AppendNodeElement(parent, kTypeName);
}

// Children of the element are ignored, so a stray "Property" causes neither a change nor an error.
void CExportForQTLAnalysisNode::ReadXml(pugi::xml_node) {}
