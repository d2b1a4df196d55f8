#pragma once

// The checks of the names in a data configuration that become engine data structures, by the
// current engine's rule (ValidateStructureName). Reading a project file applies them, and so do
// the data dialogs where a name enters the project, so that a configuration the user keeps is
// one that a saved project file can give back. Each throws CQXException "Illegal characters in
// <description> data structure name: <name>" with the engine's naming rule for the first name
// the engine does not accept; empty names pass.

class CDesign;
class CEnvironments;
class CGenotypes;
class CTraits;

// Every trait, as a "trait".
void ValidateTraitNames(const CTraits& traits);
// The genotype factor, the entry numbers, the lines and the testers ("genotype", "entry number",
// "line", "tester").
void ValidateGenotypeNames(const CGenotypes& genotypes);
// The factors that the design's type stores ("replicates", "blocks", "sub-blocks", "rows",
// "columns", "plot number", "row positions", "column positions").
void ValidateDesignNames(const CDesign& design);
// The environment factor, as the "environments factor".
void ValidateEnvironmentFactorName(const CEnvironments& environments);
