// What the spreadsheet shows and does on the faults it cannot handle where they happen: math
// errors, exceptions in guarded sections and the grid's own errors.

#include "sheet/model/faults/grid_errors.h"
#include "sheet/model/faults/guarded_sections.h"
#include "sheet/model/faults/math_errors.h"
#include "tests/case_names.h"
#include "tests/sheet/model/sheet_test_support.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace
{

// Stands in for the real shell so that a fatal error can be tested without ending the test
// program: the end routine records its flag and returns.
class Ending_Shell : public Recording_Shell
{
public:
    std::vector<bool> terminations; // the ask flag of each call of the end routine
    int Terminate_Application(bool ask) override
    {
        terminations.push_back(ask);
        return 1;
    }
};

class Fault_Test : public ::testing::Test
{
protected:
    void SetUp() override { Set_Spreadsheet_Shell(&shell); }
    void TearDown() override
    {
        // The shell is a member of the fixture and dies with it, so the pointer set in SetUp is
        // cleared first. The feedback address also outlives a test and would otherwise show up in
        // the messages of the next one.
        Set_Spreadsheet_Shell(nullptr);
        Set_Feedback_Address("");
    }

    // Gives the text of the single error message, or "" when nothing was shown. A second message
    // fails the test, and the list is not emptied here, so a test that raises two messages must
    // clear it in between.
    std::string Only_Message() const
    {
        EXPECT_LE(shell.messages.size(), 1u);
        if (shell.messages.empty())
            return "";
        EXPECT_EQ(shell.messages[0].kind, MESSAGE_ERROR);
        return shell.messages[0].text;
    }

    Ending_Shell shell;
};

using case_names::operator<<;

struct Math_Case
{
    const char* call;
    // Wrapped in a lambda so that the call runs inside the test body, after errno is cleared and
    // the shell is set, and not while the table is built.
    std::function<double()> compute;
    double expected; // NaN: the library's NaN is kept
    const char* message;
};

class Math_Error_Test : public Fault_Test, public ::testing::WithParamInterface<Math_Case>
{
};

// A wrong argument is answered with a usable value: log(-4) shows a message and gives log(4).
// Overflow and underflow are silent, so exp(1000) becomes 9.99999e307 and exp(-1000) becomes 0.
TEST_P(Math_Error_Test, CheckedFunctionAnswersAsTheHookSays)
{
    const Math_Case& c = GetParam();
    // Library functions do not reset errno on success, so a value left by an earlier case would
    // spoil the last check.
    errno = 0;
    const double result = c.compute();
    // NaN compares unequal to everything, itself included, so it needs its own test.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(result)) << c.call << " gave " << result;
    else
        EXPECT_DOUBLE_EQ(result, c.expected) << c.call;
    EXPECT_EQ(Only_Message(), c.message) << c.call;
    // The two valid calls are recognised by their label. A new row for a valid call must be named
    // here too, or it will be expected to set ERANGE.
    const bool is_error = std::string(c.call) != "log(8)" && std::string(c.call) != "pow(-2, 3)";
    EXPECT_EQ(errno, is_error ? ERANGE : 0) << c.call;
}

// clang-format off
const Math_Case MATH_CASES[] = {
    {"log(-4)", [] { return Checked_Log(-4); }, std::log(4.0), "Argument -4 out of valid range in function log"},
    {"log10(-100)", [] { return Checked_Log10(-100); }, 2.0, "Argument -100 out of valid range in function log10"},
    {"sqrt(-2.25)", [] { return Checked_Sqrt(-2.25); }, 1.5, "Argument -2.25 out of valid range in function sqrt"},
    {"pow(-8, 0.5)", [] { return Checked_Pow(-8, 0.5); }, NAN, "Argument -8 out of valid range in function pow"},
    {"log(0)", [] { return Checked_Log(0); }, -1e307, "Argument 0 gives a singularity in function log"},
    {"pow(0, -1)", [] { return Checked_Pow(0, -1); }, -1e307, "Argument 0 gives a singularity in function pow"},
    {"exp(1000)", [] { return Checked_Exp(1000); }, 9.99999e307, ""},
    {"exp(-1000)", [] { return Checked_Exp(-1000); }, 0.0, ""},
    {"pow(10, 400)", [] { return Checked_Pow(10, 400); }, 9.99999e307, ""},
    {"pow(-10, 401)", [] { return Checked_Pow(-10, 401); }, -9.99999e307, ""},
    {"pow(10, -400)", [] { return Checked_Pow(10, -400); }, 0.0, ""},
    {"log(8)", [] { return Checked_Log(8); }, std::log(8.0), ""},
    {"pow(-2, 3)", [] { return Checked_Pow(-2, 3); }, -8.0, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Math_Error_Test, ::testing::ValuesIn(MATH_CASES));

TEST_F(Fault_Test, HookAnswersTheKindsNoCheckedFunctionRaises)
{
    // The hook is called directly, with the library's answer 0.25 already in the record. A partial
    // loss keeps that answer and says nothing, yet returns 1 as handled.
    Math_Error partial{MATH_PARTIAL_LOSS, "sin", 1e300, 0, 0.25};
    EXPECT_EQ(Math_Error_Hook(&partial), 1);
    EXPECT_EQ(partial.result, 0.25);
    EXPECT_EQ(Only_Message(), "");

    // A total loss replaces the 0.25 by the missing value and does show a message, which quotes
    // the argument.
    Math_Error total{MATH_TOTAL_LOSS, "sin", 1e300, 0, 0.25};
    EXPECT_EQ(Math_Error_Hook(&total), 1);
    EXPECT_EQ(total.result, DEFAULT_MISSING_VALUE);
    EXPECT_EQ(Only_Message(), "Argument 1e+300 gives invalid result in function sin");
    // The next hook call raises a message of its own, and Only_Message accepts no more than one.
    shell.messages.clear();

    // A singularity of another function keeps the library's result.
    Math_Error pole{MATH_SINGULARITY, "tan", 1.5, 0, 7.0};
    EXPECT_EQ(Math_Error_Hook(&pole), 0);
    EXPECT_EQ(pole.result, 7.0);
    EXPECT_EQ(Only_Message(), "Argument 1.5 gives a singularity in function tan");
}

struct Exception_Case
{
    uint32_t code;
    const char* message;
    // The table pairs -1 with the illegal-calculation warning and with four silent codes. The
    // codes with an error text give 1, and so does an unknown code, without a message.
    int result;
};

class Exception_Message_Test : public Fault_Test, public ::testing::WithParamInterface<Exception_Case>
{
};

TEST_P(Exception_Message_Test, CodeShowsItsMessageAndChoosesWhatHappens)
{
    const Exception_Case& c = GetParam();
    EXPECT_EQ(Exception_Message(c.code), c.result) << std::hex << c.code;
    EXPECT_EQ(Only_Message(), c.message) << std::hex << c.code;
}

// Used by the table and by the allocation test below, which ties std::bad_alloc to the same
// wording as the memory codes.
constexpr const char* MEMORY = "Error: A Memory fault has occurred.";
constexpr const char* ILLEGAL = "Warning: An Illegal Floating point calculation has occurred.";

// clang-format off
const Exception_Case EXCEPTION_CASES[] = {
    {0x80000001u, MEMORY, 1}, {0x80000002u, MEMORY, 1}, {0xc0000005u, MEMORY, 1}, {0xc0000006u, MEMORY, 1},
    {0xc0000008u, MEMORY, 1}, {0xc0000017u, MEMORY, 1}, {0xc000001du, MEMORY, 1}, {0x40000005u, MEMORY, 1},
    {0xc000008eu, "Error: A Floating point Division by Zero has occurred.", 1},
    {0xc0000090u, ILLEGAL, -1}, {0xc0000092u, ILLEGAL, -1}, {0xc00002b4u, ILLEGAL, -1}, {0xc00002b5u, ILLEGAL, -1},
    {0xc000008du, "", -1}, {0xc000008fu, "", -1}, {0xc0000091u, "", -1}, {0xc0000093u, "", -1},
    {0xc0000094u, "Error: An Integer Division by Zero has occurred.", 1},
    {0xc0000095u, "Error: An Integer Overflow has occurred.", 1},
    {0x12345678u, "", 1}, {FAULT_OTHER_EXCEPTION, "", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Exception_Message_Test, ::testing::ValuesIn(EXCEPTION_CASES));

TEST_F(Fault_Test, AllocationFailureInAGuardedSectionShowsTheMemoryFaultAndRunsTheHandler)
{
    int handled = 0;
    // Would turn true only if the section went on after the throw.
    bool after_throw = false;
    const bool ended = Run_Guarded(
        [&]
        {
            throw std::bad_alloc();
            after_throw = true;
        },
        [&] { ++handled; });
    EXPECT_FALSE(ended);
    EXPECT_FALSE(after_throw);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Only_Message(), MEMORY);
}

TEST_F(Fault_Test, OtherExceptionsRunTheHandlerSilentlyAndANormalEndRunsNone)
{
    int handled = 0;
    // The exception's own text, "bad", is not shown to the user; the false result and the handler
    // are the sole signs of it.
    EXPECT_FALSE(Run_Guarded([] { throw std::runtime_error("bad"); }, [&] { ++handled; }));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(Only_Message(), "");

    int ran = 0;
    EXPECT_TRUE(Run_Guarded([&] { ++ran; }, [&] { ++handled; }));
    EXPECT_EQ(ran, 1);
    // Still 1 from the failed section above, so the section that ended normally did not run its
    // handler.
    EXPECT_EQ(handled, 1);
}

TEST_F(Fault_Test, GridErrorThatIsNotFatalWarnsAndCarriesOn)
{
    Set_Feedback_Address("feedback@example.net");
    EXPECT_EQ(Report_Grid_Error(1234, 0), 0);
    EXPECT_EQ(Only_Message(),
              "Warning an error occurred in the Spreadsheet (Code 1234)\nPlease report this to "
              "Halcyr\nEmail: feedback@example.net");
    EXPECT_TRUE(shell.terminations.empty());
}

TEST_F(Fault_Test, FatalGridErrorAsksToEndTheProgram)
{
    Set_Feedback_Address("feedback@example.net");
    // The second argument makes the error fatal. The text then ends with a blank after the
    // address, which the warning above does not have.
    EXPECT_EQ(Report_Grid_Error(-2, 1), 1);
    EXPECT_EQ(
        Only_Message(),
        "Fatal Error in Spreadsheet (Code -2)\nPlease report this to Halcyr\nEmail: feedback@example.net ");
    // Exactly one call of the end routine, with the ask flag set.
    EXPECT_EQ(shell.terminations, std::vector<bool>{true});
}

} // namespace
