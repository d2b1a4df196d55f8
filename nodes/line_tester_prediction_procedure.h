#pragma once

// The engine procedure 'QXLTPREDICT' that the program defines by sending its text. After the
// REML fit of a line-by-tester trial (the model has the terms line and tester) it forms the
// predictions for the line-by-tester combinations and returns them classified by genotype, with
// their standard errors; with LABEL (an environment name) it returns plain variates for a
// per-environment file with a weight per prediction and a one-level environment factor.

#include <string>

// The definition of 'QXLTPREDICT', in the formatter's normal form.
std::string QxLtPredictProcedure();
