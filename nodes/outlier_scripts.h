#pragma once

// The engine scripts of the quality assurance of a single-environment analysis: the search for
// outlying trait values (quartile fences on the raw values, large residuals of the REML fit with
// genotypes fixed), written with the design columns of their units to CSV files that the
// quality-assurance page is made from; and for the units the user chose on that page, the list
// that sets them missing and the rows appended to the TVX outlier file.
//
// The scripts use structures made by others: _unitnumber (the unit numbers of the data), the
// per-trait flags bTraitVal and _exit (BuildAnalysisCaptionScript) and _remlsavefixed (the
// field-trial analysis). Paths are bare, with forward slashes; their single quotes are doubled
// here. Unit numbers are a text of numbers separated by commas.

#include <cstdint>
#include <string>

class CDesign;
class CEnvironment;
class CGenotypes;

// Observations beyond 1.5 times the interquartile range, with every other observation of their
// genotypes (Similar = 1), appended to csvPath (matched by column name) or written as a new file
// with the columns TraitName, TraitValue, UnitNumber, Genotypes, the named design columns in the
// order Entry, PlotNo, Replicate, SubBlocks, Row, Column, RowPosition, ColPosition, and Similar.
// Tests no input.
std::string BuildOutlierDetectionScript(const std::string& trait, const CGenotypes& genotypes,
                                        const CDesign& design, const std::string& csvPath);

// The units with large residuals in the fit with genotypes fixed, with the columns of
// BuildOutlierDetectionScript and Residual before Similar; nothing for a trait without values or
// whose fit failed. Tests no input.
std::string BuildResidualOutlierScript(const std::string& trait, const CGenotypes& genotypes,
                                       const CDesign& design, const std::string& csvPath,
                                       std::int32_t traitIndex);

// Prints the chosen units with their design columns and sets their trait values missing.
// Throws CQXException "Invalid data" when the trait or the unit numbers are empty, or when the
// unit numbers hold anything but digits, blanks and commas.
std::string BuildMissingValueListScript(const std::string& trait, std::int32_t traitIndex,
                                        const std::string& unitNumbers, const CDesign& design,
                                        const CGenotypes& genotypes);

// Appends the chosen units (environment name, plot number, trait) to the TVX outlier file, or
// writes it headed by the environment factor, the plot-number factor and "Trait". Throws
// CQXException "Invalid data" as BuildMissingValueListScript does.
std::string BuildOutlierUnitsExportScript(const std::string& csvPath, const std::string& environmentFactor,
                                          const CEnvironment& environment, const std::string& trait,
                                          const std::string& plotNumberFactor,
                                          const std::string& unitNumbers);
