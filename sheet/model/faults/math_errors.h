#pragma once

// Domain and range errors of the math functions that spreadsheet code calls. The C library
// here calls no error hook of its own, so the spreadsheet calls log, log10, sqrt, pow and exp
// through the checked forms below, which find the error from the arguments and the result and
// pass it to Math_Error_Hook, as a run time with such a hook would.

// The kinds of math error.
enum Math_Error_Kind : int
{
    MATH_DOMAIN = 1,
    MATH_SINGULARITY = 2,
    MATH_OVERFLOW = 3,
    MATH_UNDERFLOW = 4,
    MATH_TOTAL_LOSS = 5,
    MATH_PARTIAL_LOSS = 6,
};

struct Math_Error
{
    int kind;
    const char* function; // "log", "log10", "sqrt", "pow", "exp"
    double argument;      // the first argument
    double second_argument;
    double result; // what the function gives back; the hook may change it
};

// Sets errno to ERANGE and answers the error: a domain error shows "Argument %.12g out of valid
// range in function %s" and, for log, log10 and sqrt, gives the function of the negated argument
// (1); overflow gives 9.99999e307 with the proposed result's sign and underflow 0, silently (1);
// a partial loss of significance keeps the result (1); a total loss shows "Argument %.12g gives
// invalid result in function %s" and gives the default missing value (1); a singularity or any
// other kind shows "Argument %.12g gives a singularity in function %s" and, for log, log10 and
// pow, gives the default missing value (1). 0 leaves the library's result as it is.
int Math_Error_Hook(Math_Error* error);

double Checked_Log(double x);
double Checked_Log10(double x);
double Checked_Sqrt(double x);
double Checked_Pow(double x, double y);
double Checked_Exp(double x);
