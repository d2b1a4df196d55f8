/*
 * Calls the library function first, then judges from the arguments and the result whether an error
 * occurred. An error goes through Answer to Math_Error_Hook, which may show a message and replace
 * the result; the caller gets whatever result the hook leaves. Calls without an error skip the
 * hook and its change of errno.
 */
#include "sheet/model/faults/math_errors.h"

#include "sheet/model/records/sheet_types.h"
#include "sheet/model/registry/spreadsheet_shell.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Below the largest double (about 1.797e308), so an overflow ends as a finite number.
constexpr double LARGEST_RESULT = 9.99999e307;

void Show_Math_Message(const char* format, const Math_Error& error)
{
    char text[200];
    std::snprintf(text, sizeof text, format, error.argument, error.function);
    Show_Sheet_Message(text, MESSAGE_ERROR);
}

bool Is_Function(const Math_Error& error, const char* name)
{
    return std::strcmp(error.function, name) == 0;
}

// The function's result after the hook had its say.
double Answer(int kind, const char* function, double x, double y, double result)
{
    Math_Error error{kind, function, x, y, result};
    Math_Error_Hook(&error);
    return error.result;
}

// A finite result that is too small to be a normal number: the library's underflow.
bool Underflows(double result)
{
    return result == 0.0 || std::fpclassify(result) == FP_SUBNORMAL;
}

// A NaN fails both comparisons and comes back unchanged; -0.0 equals 0.0 and counts as a
// singularity.
double Checked_Logarithm(const char* function, double (*log_function)(double), double x)
{
    const double result = log_function(x);
    if (x < 0.0)
        return Answer(MATH_DOMAIN, function, x, 0.0, result);
    if (x == 0.0)
        return Answer(MATH_SINGULARITY, function, x, 0.0, result);
    return result;
}

double Log_Of(double x)
{
    return std::log(x);
}

double Log10_Of(double x)
{
    return std::log10(x);
}

} // namespace

int Math_Error_Hook(Math_Error* error)
{
    if (!error || !error->function)
        return 0;
    // Set before the kind is known, so even the silent kinds leave ERANGE behind.
    errno = ERANGE;
    switch (error->kind)
    {
    // With sqrt and -9 the result becomes 3; pow has no replacement here, so its NaN stays.
    case MATH_DOMAIN:
        Show_Math_Message("Argument %.12g out of valid range in function %s", *error);
        if (Is_Function(*error, "log"))
            error->result = std::log(-error->argument);
        else if (Is_Function(*error, "log10"))
            error->result = std::log10(-error->argument);
        else if (Is_Function(*error, "sqrt"))
            error->result = std::sqrt(-error->argument);
        else
            return 0;
        return 1;
    case MATH_PARTIAL_LOSS:
        return 1;
    case MATH_OVERFLOW:
        // pow(-10, 309) proposes minus infinity and so gives -9.99999e307.
        error->result = std::copysign(LARGEST_RESULT, error->result);
        return 1;
    case MATH_UNDERFLOW:
        error->result = 0.0;
        return 1;
    case MATH_TOTAL_LOSS:
        Show_Math_Message("Argument %.12g gives invalid result in function %s", *error);
        error->result = DEFAULT_MISSING_VALUE;
        return 1;
    default:
        Show_Math_Message("Argument %.12g gives a singularity in function %s", *error);
        if (Is_Function(*error, "log") || Is_Function(*error, "log10") || Is_Function(*error, "pow"))
        {
            error->result = DEFAULT_MISSING_VALUE;
            return 1;
        }
        return 0;
    }
}

double Checked_Log(double x)
{
    return Checked_Logarithm("log", Log_Of, x);
}

double Checked_Log10(double x)
{
    return Checked_Logarithm("log10", Log10_Of, x);
}

double Checked_Sqrt(double x)
{
    const double result = std::sqrt(x);
    return x < 0.0 ? Answer(MATH_DOMAIN, "sqrt", x, 0.0, result) : result;
}

double Checked_Exp(double x)
{
    const double result = std::exp(x);
    // Only a finite argument can overflow: exp(1000) does, while the infinity of exp(infinity) is
    // exact.
    if (std::isfinite(x) && std::isinf(result))
        return Answer(MATH_OVERFLOW, "exp", x, 0.0, result);
    if (std::isfinite(x) && Underflows(result))
        return Answer(MATH_UNDERFLOW, "exp", x, 0.0, result);
    return result;
}

double Checked_Pow(double x, double y)
{
    const double result = std::pow(x, y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return result;
    if (x < 0.0 && y != std::trunc(y))
        return Answer(MATH_DOMAIN, "pow", x, y, result);
    // Tested before the overflow check, which would otherwise take the infinity of pow(0, -1) and
    // give a large number, not the missing value.
    if (x == 0.0 && y < 0.0)
        return Answer(MATH_SINGULARITY, "pow", x, y, result);
    if (std::isinf(result))
        return Answer(MATH_OVERFLOW, "pow", x, y, result);
    // The zero of pow(0, 2) is exact, so a zero base is no underflow.
    if (x != 0.0 && Underflows(result))
        return Answer(MATH_UNDERFLOW, "pow", x, y, result);
    return result;
}
