// The numeric fields of the option dialogs: the text rules without a window, and the field forms
// on a dialog that is never shown.

#include "app/number_fields.h"
#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/dialog.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using case_names::operator<<;

struct NumberTextCase
{
    const char* text;
    double expected;
};

class NumberFromFieldTextTest : public testing::TestWithParam<NumberTextCase>
{
};

// The default of 5.5 equals no number in the texts, so getting it back can only mean that the text
// was not accepted.
TEST_P(NumberFromFieldTextTest, GivesTheLeadingNumberTheMissingValueOrTheDefault)
{
    EXPECT_EQ(NumberFromFieldText(GetParam().text, 5.5), GetParam().expected)
        << "text «" << GetParam().text << "»";
}

// Text after the number is ignored and leading space is skipped: " -3e2 rest" is -3 times 100, or
// -300. A number too large for a double, such as "1e999", gives the default and not infinity.
INSTANTIATE_TEST_SUITE_P(Texts, NumberFromFieldTextTest,
                         testing::Values(NumberTextCase{"12abc", 12.0}, NumberTextCase{"abc", 5.5},
                                         NumberTextCase{"*x", kMissingNumber},
                                         NumberTextCase{"*", kMissingNumber}, NumberTextCase{"", 5.5},
                                         NumberTextCase{"0.25", 0.25}, NumberTextCase{" -3e2 rest", -300.0},
                                         NumberTextCase{"1e999", 5.5}, NumberTextCase{"-1e999", 5.5}));

TEST(NumberFieldText, UsesTwelveSignificantDigitsAndAStarForTheMissingValue)
{
    EXPECT_EQ(NumberFieldText(0.1), "0.1");
    EXPECT_EQ(NumberFieldText(1e-8), "1e-08");
    EXPECT_EQ(NumberFieldText(1000000.0), "1000000");
    // A third has no exact decimal form, so this row shows the cut after twelve digits; 0.1 and
    // 1000000 show that no zeros are added to fill them.
    EXPECT_EQ(NumberFieldText(1.0 / 3.0), "0.333333333333");
    EXPECT_EQ(NumberFieldText(kMissingNumber), "*");
    EXPECT_EQ(NumberFieldText(-1e308), "*") << "below the missing value is missing too";
    // Together with the row above this brackets the limit: -1e308 already counts as missing, while
    // -1e306 is still an ordinary number.
    EXPECT_EQ(NumberFieldText(-1e306), "-1e+306");
}

struct SignedTextCase
{
    const char* text;
    std::optional<long> expected;
};

class SignedFieldValueTest : public testing::TestWithParam<SignedTextCase>
{
};

// Stricter than NumberFromFieldText: "12abc" gives 12 there and nothing here. Leading spaces are
// accepted, but a plus sign, a fraction or a lone minus is not.
TEST_P(SignedFieldValueTest, TakesOnlyAWholeSignedNumberInThe32BitRange)
{
    EXPECT_EQ(SignedFieldValue(GetParam().text), GetParam().expected) << "text «" << GetParam().text << "»";
}

// Both ends of the range are tested with their neighbours: 2147483647 is accepted and 2147483648
// refused, and likewise -2147483648 and -2147483649.
INSTANTIATE_TEST_SUITE_P(
    Texts, SignedFieldValueTest,
    testing::Values(SignedTextCase{"50", 50L}, SignedTextCase{"  -3", -3L}, SignedTextCase{"0", 0L},
                    SignedTextCase{"2147483647", 2147483647L}, SignedTextCase{"-2147483648", -2147483648L},
                    SignedTextCase{"2147483648", std::nullopt}, SignedTextCase{"-2147483649", std::nullopt},
                    SignedTextCase{"12abc", std::nullopt}, SignedTextCase{"", std::nullopt},
                    SignedTextCase{"-", std::nullopt}, SignedTextCase{"+4", std::nullopt},
                    SignedTextCase{"1.5", std::nullopt}));

struct DimensionCase
{
    const char* text;
    long lowest;
    long highest;
    const char* message; // null: accepted
    // Compared only when the text is accepted; the 0 in the refused rows is a filler.
    long value;
};

class DimensionFieldErrorTest : public testing::TestWithParam<DimensionCase>
{
};

TEST_P(DimensionFieldErrorTest, ChecksTheUnsignedValueAgainstItsBounds)
{
    const DimensionCase& c = GetParam();
    // A mark that no row expects as its result, so a value still at -99 shows that nothing was
    // written.
    long value = -99;
    const std::optional<std::string> error =
        DimensionFieldError(c.text, c.lowest, c.highest, "x-axis dimension", value);
    if (c.message == nullptr)
    {
        // The message is evaluated only if the expectation fails, that is, when there is an error
        // to read; dereferencing it here is therefore valid.
        EXPECT_FALSE(error.has_value()) << *error;
        EXPECT_EQ(value, c.value);
    }
    else
    {
        ASSERT_TRUE(error.has_value()) << "text «" << c.text << "»";
        EXPECT_EQ(*error, c.message);
        EXPECT_EQ(value, -99) << "nothing is stored on a failure";
    }
}

// The lower message names the bound less one: with a lowest value of 6, "5" must be "greater than
// 5". A number too big to read, such as 99999999999, is invalid and not merely too large, and so
// is any text with a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Fields, DimensionFieldErrorTest,
    testing::Values(DimensionCase{"0", 1, 3, "The x-axis dimension must be greater than 0.", 0},
                    DimensionCase{"4", 1, 3, "The x-axis dimension must be less than or equal to 3.", 0},
                    DimensionCase{"-2", 1, 3, "Invalid value for dimension.", 0},
                    DimensionCase{"abc", 1, 3, "Invalid value for dimension.", 0},
                    DimensionCase{"2x", 1, 3, "Invalid value for dimension.", 0},
                    DimensionCase{"", 1, 3, "Invalid value for dimension.", 0},
                    DimensionCase{"99999999999", 1, 3, "Invalid value for dimension.", 0},
                    DimensionCase{"5", 6, 9, "The x-axis dimension must be greater than 5.", 0},
                    DimensionCase{"3", 1, 3, nullptr, 3}, DimensionCase{" 1", 1, 3, nullptr, 1}));

class NumberFieldDialogTest : public testing::Test
{
protected:
    static constexpr int kField = 3001;

    void SetUp() override
    {
        // The field functions need only a dialog that knows the control by its number, so the
        // handler just returns 1 for every event.
        dialog = new toolkit::Dialog("Fields", [](toolkit::Window*, const toolkit::Event&) { return 1L; });
        auto* layout = new QVBoxLayout(dialog->Box());
        // AttachControl ties the line edit to kField, and the layout places it in the dialog's
        // box.
        layout->addWidget(dialog->AttachControl(kField, new QLineEdit));
    }
    void TearDown() override { toolkit::DestroyWindow(dialog); }

    // Present for the whole test, so that a refusal ends up in its list of boxes.
    testsupport::RecordingModalHost host;
    toolkit::Dialog* dialog = nullptr;
};

TEST_F(NumberFieldDialogTest, AnEmptyNamedFieldAsksForItAndGivesFalse)
{
    // Neither the default nor zero, so a failed read that stored something would be noticed.
    double value = 7.0;
    EXPECT_FALSE(GetNumberField(*dialog, kField, &value, 1.0, "threshold value"));
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Please enter the threshold value."});
    EXPECT_EQ(value, 7.0);

    // Without this the box from the first call would still be there when the list is expected to
    // be empty.
    host.Clear();
    EXPECT_TRUE(GetNumberField(*dialog, kField, &value, 1.0, nullptr))
        << "without a name an empty field is the default";
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(host.Boxes().empty());
    // With no place to put the number the call gives false, even though the same empty field was
    // accepted just before.
    EXPECT_FALSE(GetNumberField(*dialog, kField, nullptr, 1.0, nullptr));
}

// Writes a number, checks its text and reads it back through the same control, with exact
// comparison: "1e-08" must give the very double that 1e-8 is.
TEST_F(NumberFieldDialogTest, FieldsShowAndReadTheSameNumbers)
{
    double value = 0.0;
    SetNumberField(*dialog, kField, kMissingNumber);
    EXPECT_EQ(dialog->ControlText(kField), "*");
    ASSERT_TRUE(GetNumberField(*dialog, kField, &value, 1.0, "value"));
    EXPECT_EQ(value, kMissingNumber);

    SetNumberField(*dialog, kField, 1e-8);
    EXPECT_EQ(dialog->ControlText(kField), "1e-08");
    ASSERT_TRUE(GetNumberField(*dialog, kField, &value, 1.0, "value"));
    EXPECT_EQ(value, 1e-8);

    // Text after the number is tolerated in the field as well, with no box shown; the default of
    // 1.0 is not used because 12 could be read.
    dialog->SetControlText(kField, "12abc");
    ASSERT_TRUE(GetNumberField(*dialog, kField, &value, 1.0, "value"));
    EXPECT_EQ(value, 12.0);
    EXPECT_TRUE(host.Boxes().empty());
}

// The 9 lies outside the bounds, so it cannot be the result of a successful check and must survive
// the refused "4".
TEST_F(NumberFieldDialogTest, ADimensionOutOfRangeShowsAnErrorAndStoresNothing)
{
    long value = 9;
    dialog->SetControlText(kField, "4");
    EXPECT_FALSE(CheckDimensionField(*dialog, kField, &value, 1, 3, "dimension"));
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "The dimension must be less than or equal to 3.");
    EXPECT_EQ(host.Boxes()[0].icon, toolkit::BoxIcon::Error);
    EXPECT_EQ(value, 9);

    host.Clear();
    dialog->SetControlText(kField, "2");
    EXPECT_TRUE(CheckDimensionField(*dialog, kField, &value, 1, 3, "dimension"));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(host.Boxes().empty());
    // The field still holds the valid "2", so the null name and the null target are what make
    // these two calls give false.
    EXPECT_FALSE(CheckDimensionField(*dialog, kField, &value, 1, 3, nullptr));
    EXPECT_FALSE(CheckDimensionField(*dialog, kField, nullptr, 1, 3, "dimension"));
}

} // namespace
