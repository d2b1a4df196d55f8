/*
 * Reads and changes the step size directly in the record that FindAnalysisSettings returns,
 * keeping no copy, so both functions see the same value.
 */
#include "pipeline/qtl_step_size.h"

#include "pipeline/analysis_options.h"

namespace
{

constexpr double kNoLimit = 1000000.0;

} // namespace

double GetQtlMaxStepSize()
{
    const QTLScanOptions* options = FindAnalysisSettings<QTLScanOptions>(2);
    return options != nullptr ? options->MaximumStepsize : kNoLimit;
}

void SetQtlMaxStepSize(double value)
{
    if (QTLScanOptions* options = FindAnalysisSettings<QTLScanOptions>(2))
        options->MaximumStepsize = value;
}
