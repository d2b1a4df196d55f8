#pragma once

// The engine procedures of the GxE mean tables, which the program defines by sending their text
// ahead of the scripts that call them:
//   'GXEMEANTABLES' writes a workbook of genotype means per environment with their ranks (rank 1
//     for the largest mean): a sheet 'Averaged' of the genotype means over environments and one
//     sheet per trait, with the per-environment summary statistics of a nested pointer under the
//     means when it has any;
//   'AGXEMEANTABLES' feeds it the AMMI fitted values ('Afv_' columns) of a CSV file;
//   'GXEIMPORTSUMMARYSTATISTICS' reads a CSV file of one row per environment and trait (then one
//     column per statistic) into that nested pointer: per environment, per trait, a variate of the
//     statistics with their names as unit labels.

#include <string>

// The definitions, each in the formatter's normal form.
std::string GxEMeanTablesProcedure();
std::string AGxEMeanTablesProcedure();
std::string GxEImportSummaryStatisticsProcedure();
