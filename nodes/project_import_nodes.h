#pragma once

// The import nodes that bring a project's data file into the engine: which columns each kind of
// project imports, in which order and as which kind, and the factor names the unit-numbered
// imports carry. The node holds the data file path with forward slashes and otherwise as it is;
// the import scripts (nodes/data_import_scripts.h) put it into the engine string with its single
// quotes doubled, or into the R string escaped. Also the test of whether a column of a
// single-environment data set is a factor.

#include "pipeline/gxe_pipeline.h"
#include "pipeline/sea_nodes.h"
#include "pipeline/sea_pipeline.h"
#include "pipeline/seqtl_pipeline.h"

#include <string_view>

// The import of a single-environment project under the engine. Columns: the design's columns;
// the genotype factor; every trait, active or not; the entry factor (as a variate) unless it is
// the genotype factor; tester and line factors; the covariates that are not traits; with an
// environment factor, the environment and trial factors (as variates). With an environment
// factor a unit-numbered import carrying the environment, trial and (when imported) entry factor
// names, else the same shape with the three names empty.
CImportNode MakePhenotypicImportNode(const CSEAPipeline& pipeline, std::string_view dataFile);

// The import of a single-environment project under R. Columns: the design's columns; the
// genotype factor; every covariate; every trait; tester and line factors. A unit-numbered import;
// with an environment factor it carries the environment and trial factor names and the entry
// factor name (empty when the genotypes have none), without one the three names are empty.
CImportNode MakeFieldTrialImportNode(const CSEAPipeline& pipeline, std::string_view dataFile);

// The import of a GxE project (both engines): a sheet import of the environment and genotype
// factors, every trait and every mega-environment factor except "@Generate".
CImportNode MakeGxEImportNode(const CGxEPipeline& pipeline, std::string_view dataFile);

// The phenotypic import of a QTL project (engine language): a sheet import of the environment
// factor (when named) and the genotype factor (when named) as factors, then every trait of the
// chain, in order, as a variate.
CImportNode MakeQtlPhenotypicImportNode(const CSEQTLPipeline& pipeline, std::string_view dataFile);

// Whether the named column of a single-environment data set is a factor: the design's
// replicates, blocks, rows, columns or plot numbers, the genotype, tester or line factor, and
// under R also the environment factor. False for an empty name or no pipeline.
bool IsFactorColumn(std::string_view name, const CSEAPipeline* pipeline, bool underR);
